#pragma once
// The formula of each element-wise function, written once for every pass
// that computes it: the formulas are written in the order in which their
// parts are computed, since that order decides which report comes first
// and where a division traps. `Maths` gives the routines that may report
// (CheckedMaths or HeldMaths, numerics/checked_math.h); a division by zero
// or an invalid result inside a formula itself (cotan at 0, log_b to base 1)
// is left to the traps.
#include <cmath>
#include <cstdint>

#include "compiler/opcodes.h"

namespace gridwork {

// True for the codes of the element-wise function library.
constexpr bool is_element_function(uint8_t code) {
  switch (code) {
    case fn_abs:
    case fn_arccos:
    case fn_arcsin:
    case fn_arctan:
    case fn_arctan4:
    case fn_log_b:
    case fn_ceil:
    case fn_cos:
    case fn_cosec:
    case fn_cotan:
    case fn_exp:
    case fn_floor:
    case fn_hypcos:
    case fn_hypsin:
    case fn_hyptan:
    case fn_log:
    case fn_mod:
    case fn_ln:
    case fn_sec:
    case fn_sin:
    case fn_sqrt:
    case fn_tan:
      return true;
    default:
      return false;
  }
}

// The functions of two arguments, whose second is a single value.
constexpr bool takes_two_arguments(uint8_t code) {
  return code == fn_arctan4 || code == fn_log_b || code == fn_mod;
}

// Calls pass(formula) with the formula of `code` as a callable double(double)
// and gives what it gives; false when the code is none of the library's.
// `v` is the single value of a two-argument function: arctan4's first
// argument, log_b's base, mod's divisor.
template <class Maths, class Pass>
bool with_formula(uint8_t code, double v, const Maths& m, Pass pass) {
  switch (code) {
    case fn_abs:
      return pass([](double x) { return std::fabs(x); });
    case fn_arccos:
      return pass([&m](double x) { return m.acos(x); });
    case fn_arcsin:
      return pass([&m](double x) { return m.asin(x); });
    case fn_arctan:
      return pass([](double x) { return std::atan(x); });
    // The angle of the point (v, x).
    case fn_arctan4:
      return pass([&m, v](double x) { return m.atan2(x, v); });
    case fn_log_b:
      return pass([&m, v](double x) {
        const double of_x = m.log(x);
        const double of_base = m.log(v);
        return of_x / of_base;
      });
    case fn_ceil:
      return pass([](double x) { return std::ceil(x); });
    case fn_cos:
      return pass([&m](double x) { return m.cos(x); });
    // cot²x: the cotangent, then divided by the tangent.
    case fn_cosec:
      return pass([&m](double x) {
        const double c = m.cos(x);
        const double cotangent = c / m.sin(x);
        const double t = m.tan(x);
        return cotangent / t;
      });
    case fn_cotan:
      return pass([&m](double x) {
        const double c = m.cos(x);
        return c / m.sin(x);
      });
    case fn_exp:
      return pass([&m](double x) { return m.exp(x); });
    case fn_floor:
      return pass([](double x) { return std::floor(x); });
    case fn_hypcos:
      return pass([&m](double x) { return m.cosh(x); });
    case fn_hypsin:
      return pass([&m](double x) { return m.sinh(x); });
    case fn_hyptan:
      return pass([](double x) { return std::tanh(x); });
    case fn_log:
      return pass([&m](double x) { return m.log10(x); });
    // The remainder keeps the sign of x; a divisor of 0 gives 0.
    case fn_mod:
      return pass([v](double x) { return v == 0.0 ? 0.0 : x - v * std::trunc(x / v); });
    case fn_ln:
      return pass([&m](double x) { return m.log(x); });
    // tan²x: the tangent divided by the cotangent, the cotangent first.
    case fn_sec:
      return pass([&m](double x) {
        const double c = m.cos(x);
        const double cotangent = c / m.sin(x);
        const double t = m.tan(x);
        return t / cotangent;
      });
    case fn_sin:
      return pass([&m](double x) { return m.sin(x); });
    case fn_sqrt:
      return pass([&m](double x) { return m.sqrt(x); });
    case fn_tan:
      return pass([&m](double x) { return m.tan(x); });
    default:
      return false;
  }
}

}  // namespace gridwork
