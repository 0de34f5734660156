#pragma once
// One operation on single values, written once for every evaluation that
// computes a value at a time: the interpreter's single values, a method
// body's tree and the single values of a one-pass piece. Each gives what
// the array form gives one element, by the same formula in the same order;
// they differ only in the routines that may report (`Maths`, as in
// eval/element_formulas.h) and in what a divisor the division refuses
// does to them.
#include <cmath>
#include <cstdint>

#include "compiler/opcodes.h"
#include "eval/element_formulas.h"

namespace gridwork {

// Writes into `out` what `code`, an arithmetic operator or the change of
// sign, gives on its operands `a` and `b`, in the order of the array form.
// Gives false, with nothing written, for a divisor of zero or NaN, which
// the array form refuses, and for any other code. `same_record()` tells
// whether both operands of a division are one record: x / x is exactly 1,
// whatever x holds. The value goes out through a reference rather than in
// a std::optional, whose flag and value, written apart and read back as
// one, would stall every operation of a method body.
template <class Maths, class SameRecord>
bool single_operator(uint8_t code, double a, double b, const Maths& maths,
                     SameRecord same_record, double& out) {
  switch (code) {
    case op_add:
      out = a + b;
      return true;
    case op_subtract:
      out = a - b;
      return true;
    case op_multiply:
      out = a * b;
      return true;
    case op_divide:
      if (b == 0.0 || std::isnan(b)) return false;
      out = same_record() ? 1.0 : a / b;
      return true;
    case op_power:
      out = maths.pow(a, b);
      return true;
    case op_negate:
      out = -a;
      return true;
    default:
      return false;
  }
}

// The same for an operator or an element-wise function: a function's
// argument is `a`, its single value `b` (eval/element_formulas.h).
template <class Maths, class SameRecord>
bool single_operation(uint8_t code, double a, double b, const Maths& maths,
                      SameRecord same_record, double& out) {
  if (!is_element_function(code)) return single_operator(code, a, b, maths, same_record, out);
  return with_formula(code, b, maths, [&](auto formula) {
    out = formula(a);
    return true;
  });
}

}  // namespace gridwork
