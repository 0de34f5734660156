// The op-code interpreter. The codes come in source order; an operator
// waits on the operator stack until a later code shows that its right
// operand is complete, which settles precedence while the codes are read:
// a sign binds tightest and is applied as soon as its operand is there,
// then ^ (right to left), then * and / (left to right), then + and -.
#include "eval/evaluator.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include "compiler/failed_create.h"
#include "compiler/opcodes.h"
#include "core/error.h"
#include "core/limits.h"
#include "eval/arithmetic.h"
#include "eval/create_or_redimension.h"
#include "eval/element_functions.h"
#include "eval/evaluator_singles.h"
#include "eval/fused_pass.h"
#include "eval/matrix_product.h"
#include "eval/methods/derivatives.h"
#include "eval/methods/integration.h"
#include "eval/work_matrices.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

bool is_top(Session& s, uint8_t code) {
  return !s.evaluator.operators.empty() && s.evaluator.operators.back() == code;
}

// A change of sign of the top operand.
void negate_top(Session& s) {
  if (negate_single_value(s)) return;
  ArrayRecord* operand = pop_operand(s);
  if (s.failed()) return;
  ArrayRecord* negated = negate_array(s, *operand);
  if (s.failed()) return;
  push_operand(s, negated);
}

void apply_top_operator(Session& s) {
  const uint8_t code = pop_operator(s);
  // An unclosed bracket is dropped.
  if (s.failed() || code == op_open) return;
  if (code == op_negate) {
    negate_top(s);
    return;
  }
  if (apply_to_single_values(s, code)) return;
  ArrayRecord* right = pop_operand(s);
  if (s.failed()) return;
  ArrayRecord* left = pop_operand(s);
  if (s.failed()) return;
  ArrayRecord* result = nullptr;
  switch (code) {
    case op_add: result = add_arrays(s, *left, *right); break;
    case op_subtract: result = subtract_arrays(s, *left, *right); break;
    case op_multiply: result = multiply_arrays(s, *left, *right); break;
    case op_divide: result = divide_array(s, *left, *right); break;
    case op_power: result = raise_power(s, *left, *right); break;
    default:
      raise_error(s, ErrorCode::malformed_equation, " [op-code %u]", unsigned{code});
      return;
  }
  if (s.failed()) return;
  push_operand(s, result);
}

// Applies every operator above the innermost open bracket or separator.
void apply_to_bracket(Session& s) {
  while (!is_top(s, op_open) && !is_top(s, op_comma)) {
    apply_top_operator(s);
    if (s.failed()) return;
  }
}

// A change of sign waiting for its operand takes it as soon as it is
// complete: -2^2 is (-2)^2.
void apply_pending_signs(Session& s) {
  while (is_top(s, op_negate)) {
    negate_top(s);
    if (s.failed()) return;
    pop_operator(s);
  }
}

// The subscript is taken to the whole number at or below it. Anything that
// is no 32-bit whole number (a NaN, or beyond the range) is outside every
// array, as a negative subscript is.
bool subscript_within(double value, uint32_t size, uint32_t& subscript) {
  if (std::isnan(value)) return false;
  const double whole = std::floor(value);
  using int32_limits = std::numeric_limits<int32_t>;
  if (whole < int32_limits::min() || whole > int32_limits::max()) return false;
  subscript = static_cast<uint32_t>(static_cast<int32_t>(whole));
  if (subscript > size) return false;
  // 0 and 1 address the same element.
  if (subscript == 0) subscript = 1;
  return true;
}

// Pops one subscript for each dimension of the array (the last is on top)
// and gives the element position they address; false with error 24 or 10.
bool pop_element_position(Session& s, ArrayRecord& array, uint32_t& position) {
  uint32_t subscripts[max_dimensions] = {1, 1, 1};
  const uint16_t dimensions = array.dimension_count;
  for (uint16_t d = dimensions; d-- > 0;) {
    const StackOperand value = pop_stack_operand(s);
    if (s.failed()) return false;
    if (value.element_count() != 1) {
      raise_error(s, ErrorCode::subscript_not_single_value);
      return false;
    }
    const double written = first_element(s, value);
    if (s.failed()) return false;
    if (!subscript_within(written, array.dimension_sizes[d], subscripts[d])) {
      raise_error(s, ErrorCode::dimension_outside_array, "%s", array.detail_name().c_str());
      return false;
    }
  }
  const uint64_t row = subscripts[0] - 1;
  const uint64_t column = subscripts[1] - 1;
  const uint64_t plane = subscripts[2] - 1;
  uint64_t p = row;
  if (dimensions == 2) p = row * array.dimension_sizes[1] + column;
  if (dimensions == 3) {
    const uint64_t plane_size = uint64_t{array.dimension_sizes[0]} * array.dimension_sizes[1];
    p = plane * plane_size + row * array.dimension_sizes[1] + column;
  }
  position = static_cast<uint32_t>(p);
  return true;
}

// Closes the bracket list of a subscripted array: pushes a new single
// value holding the element, or for an element assignment its position.
void read_subscripted_element(Session& s, bool want_position) {
  ArrayRecord* array = pop_pending(s);
  if (s.failed()) return;
  uint32_t position = 0;
  if (!pop_element_position(s, *array, position)) return;
  double value = position;
  if (!want_position) {
    ElementHandle file = open_elements(s, *array, AccessMode::read);
    if (s.failed()) return;
    value = read_element(file, position);
    if (s.failed() || !file.close()) return;
  }
  push_value(s, value, 1);
}

// The dimension list of a create or redimension statement has closed: the
// values on the operand stack are its sizes, the last on top.
void create_from_sizes(Session& s) {
  ArrayRecord* array = pop_pending(s);
  if (s.failed()) return;
  const std::string name = array->name.value_or(std::string());
  const auto dimension_count = static_cast<uint16_t>(s.evaluator.operands.size());
  ArrayRecord* made = create_or_redimension(s, name, dimension_count);
  if (s.failed()) return;
  pop_operator(s);
  push_operand(s, made);
}

void close_group(Session& s) {
  apply_to_bracket(s);
  if (s.failed()) return;
  // Separators only mark argument boundaries: each function knows how
  // many arguments it takes.
  while (is_top(s, op_comma)) pop_operator(s);
  pop_operator(s);
  if (s.failed()) return;
  while (is_top(s, op_comma)) pop_operator(s);

  if (!s.evaluator.operators.empty()) {
    switch (s.evaluator.operators.back()) {
      case op_add:
      case op_divide:
      case op_multiply:
      case op_negate:
      case op_open:
      case op_power:
      case op_subtract:
        break;  // a plain group
      case op_subscript:
      case op_element_assign:
        read_subscripted_element(s, s.evaluator.operators.back() == op_element_assign);
        if (s.failed()) return;
        pop_operator(s);
        break;
      case op_create:
      case op_redimension:
        create_from_sizes(s);
        break;
      case fn_derive_list:
        derive_list(s);
        if (s.failed()) return;
        pop_operator(s);
        break;
      case fn_integ_list:
        integ_list(s);
        if (s.failed()) return;
        pop_operator(s);
        break;
      default:
        // An element-wise function pops its arguments and its own code.
        if (!apply_function_to_single_value(s)) apply_element_function(s);
        break;
    }
    if (s.failed()) return;
  }
  apply_pending_signs(s);
}

// An operand-taking code with the operand list used up is a malformed
// statement.
ArrayRecord* next_operand(Session& s, const OperandList& operands, size_t& cursor) {
  if (cursor >= operands.size()) {
    raise_error(s, ErrorCode::malformed_equation);
    return nullptr;
  }
  return operands[cursor++];
}

void run_code(Session& s, const uint8_t* code, size_t i, const OperandList& operands,
              size_t& cursor) {
  const uint8_t c = code[i];
  switch (c) {
    case op_subtract:
      // A minus sign is a change of sign where no left operand can stand
      // before it: at the start of the piece or after an operator, a bracket
      // or a comma.
      if (i == 0 || is_operator_code(code[i - 1])) {
        push_operator(s, op_negate);
        return;
      }
      [[fallthrough]];
    case op_add:
      while (!s.evaluator.operators.empty() && !is_top(s, op_open) && !is_top(s, op_comma)) {
        apply_top_operator(s);
        if (s.failed()) return;
      }
      push_operator(s, c);
      return;
    case op_divide:
    case op_multiply:
      while (is_top(s, op_power) || is_top(s, op_multiply) || is_top(s, op_divide)) {
        apply_top_operator(s);
        if (s.failed()) return;
      }
      push_operator(s, c);
      return;
    case op_comma:
      apply_to_bracket(s);
      if (s.failed()) return;
      push_operator(s, c);
      return;
    case op_close:
      close_group(s);
      return;
    case op_operand: {
      ArrayRecord* operand = next_operand(s, operands, cursor);
      if (s.failed()) return;
      push_operand(s, operand);
      if (s.failed()) return;
      apply_pending_signs(s);
      return;
    }
    case op_subscript:
    case op_element_assign:
    case op_create:
    case op_redimension: {
      ArrayRecord* array = next_operand(s, operands, cursor);
      if (s.failed()) return;
      push_operator(s, c);
      if (s.failed()) return;
      push_pending(s, array);
      return;
    }
    default:
      // op_power and op_open wait for what follows; so do function codes.
      push_operator(s, c);
      return;
  }
}

}  // namespace

ArrayRecord* evaluate(Session& s, const uint8_t* code, const OperandList& operands,
                      size_t& cursor) {
  reset_evaluator(s);
  ArrayRecord* result = nullptr;
  // Memory that runs out is an error of the evaluation like any other, so
  // that a failed create still takes its array away and a numerical method
  // still gives its variable back its value.
  try {
    // Kept no longer than the piece: the operators of a piece the pass
    // takes neither free nor replace the files of its operands.
    RecurringReadFailure read_failure;
    result = evaluate_fused(s, code, operands, cursor, read_failure);
    if (result == nullptr && !s.failed()) {
      for (size_t i = 0; !ends_piece(code[i]) && !s.failed(); ++i) run_code(s, code, i, operands, cursor);
      while (!s.failed() && !s.evaluator.operators.empty()) apply_top_operator(s);
      if (!s.failed()) result = pop_result(s);
    }
  } catch (const std::bad_alloc&) {
    raise_out_of_memory(s);
  }
  if (!s.failed() && (!s.evaluator.operands.empty() || !s.evaluator.operators.empty()))
    raise_error(s, ErrorCode::malformed_equation);
  if (!s.failed()) return result;

  release_work_matrices(s);
  remove_failed_create(s.variables, code[0], operands);
  return nullptr;
}

}  // namespace gridwork
