// Each operation gives exactly what its array form gives a single element,
// in the same order of computation and with the same reports: overflow and
// invalid operations are left to the traps as there, and a zero divisor is
// left to the array form, which reports it.
#include "eval/evaluator_singles.h"

#include <cstddef>

#include "compiler/opcodes.h"
#include "eval/element_formulas.h"
#include "eval/evaluator.h"
#include "eval/single_operation.h"
#include "numerics/checked_math.h"
#include "session.h"

namespace gridwork {

namespace {

// Replaces the `taken` top operands by the value, unless an error was
// raised while it was computed.
void replace_top(Session& s, size_t taken, double value, uint16_t dimension_count) {
  auto& stack = s.evaluator.operands;
  for (size_t k = 1; k < taken; ++k) stack.pop_back();
  if (s.failed()) {
    stack.pop_back();
    return;
  }
  StackOperand& top = stack.back();
  top.array = nullptr;
  top.value = value;
  top.dimension_count = dimension_count;
}

}  // namespace

bool negate_single_value(Session& s) {
  const auto& stack = s.evaluator.operands;
  if (stack.empty() || !stack.back().single_in_memory()) return false;
  replace_top(s, 1, -stack.back().single(), stack.back().dimensions());
  return true;
}

bool apply_to_single_values(Session& s, uint8_t code) {
  const auto& stack = s.evaluator.operands;
  if (stack.size() < 2) return false;
  const StackOperand& left = stack[stack.size() - 2];
  const StackOperand& right = stack.back();
  if (!left.single_in_memory() || !right.single_in_memory()) return false;
  uint16_t dimensions = left.dimensions();
  switch (code) {
    case op_add:
    case op_subtract:
      if (left.dimensions() != right.dimensions()) return false;
      break;
    case op_multiply:
      if (left.dimensions() > 2 || right.dimensions() > 2) return false;
      // The left one is the factor; the result takes the right one's shape.
      dimensions = right.dimensions();
      break;
    case op_divide:
    case op_power:
      break;
    default:
      return false;
  }
  const auto same_record = [&] { return left.array != nullptr && left.array == right.array; };
  double result = 0.0;
  if (!single_operator(code, left.single(), right.single(), CheckedMaths{s}, same_record, result))
    return false;
  replace_top(s, 2, result, dimensions);
  return true;
}

bool apply_function_to_single_value(Session& s) {
  const uint8_t code = top_operator(s);
  if (!is_element_function(code)) return false;
  const auto& stack = s.evaluator.operands;
  const size_t taken = takes_two_arguments(code) ? 2 : 1;
  if (stack.size() < taken) return false;
  const StackOperand& first = stack[stack.size() - taken];
  const StackOperand& second = stack.back();
  if (!first.single_in_memory() || !second.single_in_memory()) return false;
  // The single value of arctan4 and log_b comes first, mod's divisor
  // second; the other argument is the one transformed.
  const StackOperand& source = code == fn_mod ? first : second;
  const double v = taken == 1 ? 0.0 : (code == fn_mod ? second : first).single();
  double result = 0.0;
  with_formula(code, v, CheckedMaths{s}, [&](auto formula) {
    result = formula(source.single());
    return true;
  });
  const uint16_t dimensions = source.dimensions();
  pop_operator(s);
  replace_top(s, taken, result, dimensions);
  return true;
}

}  // namespace gridwork
