// The dispatch of the special functions and the two services through which
// the numerical methods evaluate an expression at points of their choice.
// A call's pieces are separated by op_item_separator codes: the variable
// (the order and the variable for derivative), the further arguments, the
// body, and for root_newton the derivative's body. Each evaluation runs the
// compiled codes of its piece again from the same place.
#include "eval/special_functions.h"

#include <algorithm>

#include "compiler/opcodes.h"
#include "compiler/special_forms.h"
#include "core/error.h"
#include "eval/evaluator.h"
#include "eval/methods/derivatives.h"
#include "eval/methods/integration.h"
#include "eval/methods/roots.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "platform/interrupt.h"
#include "session.h"
#include "storage/element_storage.h"
#include "storage/special_variables.h"

namespace gridwork {

namespace {

// The pieces a call is made of; a code that is no special function has no
// call of its own, and everything up to the end counts.
int pieces_of(uint8_t code) {
  const SpecialForm* form = find_special_form(code);
  return form == nullptr ? -1 : form->arguments;
}

// The OperandList entries that the call's codes draw on.
size_t operands_of_call(const uint8_t* code) {
  int pieces_left = pieces_of(code[0]);
  size_t count = 0;
  for (size_t i = 0; code[i] != op_end; ++i) {
    if (code[i] == op_item_separator && --pieces_left == 0) break;
    if (takes_operand(code[i])) ++count;
  }
  return count;
}

ArrayRecord* dispatch(Session& s, const uint8_t* code, const OperandList& operands, size_t start) {
  const uint8_t function = code[0];
  const SpecialForm* form = find_special_form(function);
  if (form == nullptr) {
    raise_error(s, ErrorCode::malformed_equation);
    return nullptr;
  }
  // The compiler has made sure of the variable's operand, and of the
  // order's for derivative; a list that lacks them is malformed.
  const size_t leading = form->leading_operands;
  if (start + leading > operands.size()) {
    raise_error(s, ErrorCode::malformed_equation);
    return nullptr;
  }
  ArrayRecord& variable = *operands[start + leading - 1];
  size_t after_variable = start + leading;
  // The body of a derivative; the further arguments, then the body, of the
  // others.
  const uint8_t* rest = code + form->after_variable();
  switch (function) {
    case fn_derivative_1:
    case fn_derivative_2: {
      const double step = special_value(s, *s.specials.der_delta);
      if (s.failed()) return nullptr;
      const double difference =
          central_differences(s, rest, variable, step, operands, after_variable, function);
      if (s.failed()) return nullptr;
      return single_result(s, difference);
    }
    case fn_derivative:
      return fundamental_derivative(s, rest, *operands[start], variable, operands, after_variable);
    case fn_integ_a_simpson:
      return integ_a_simpson(s, variable, rest, operands, after_variable);
    default: return find_root(s, function, variable, rest, operands, after_variable);
  }
}

}  // namespace

ArrayRecord* run_special_call(Session& s, const uint8_t* code, const OperandList& operands,
                              size_t& cursor) {
  const size_t start = cursor;
  const size_t end = std::min(operands.size(), start + operands_of_call(code));
  cursor = end;
  for (size_t i = start; i < end; ++i) {
    if (operands[i]->element_count != 1) {
      raise_error(s, ErrorCode::array_in_special_function);
      return nullptr;
    }
  }
  return dispatch(s, code, operands, start);
}

double evaluate_at(Session& s, ArrayRecord& variable, double x, const uint8_t* code,
                   const OperandList& operands, size_t first) {
  if (interrupt_pending() && interrupted(s)) return 0.0;
  write_first_element(s, variable, x);
  if (s.failed()) return 0.0;
  size_t cursor = first;
  ArrayRecord* result = evaluate(s, code, operands, cursor);
  if (s.failed()) return 0.0;
  const double value = read_first_element(s, *result);
  release_work_matrices(s);
  return value;
}

double next_argument_value(Session& s, const uint8_t*& code, const OperandList& operands,
                           size_t& cursor) {
  ArrayRecord* result = evaluate(s, code, operands, cursor);
  if (s.failed()) return 0.0;
  const double value = read_first_element(s, *result);
  release_work_matrices(s);
  if (s.failed()) return 0.0;
  const uint8_t* next = after_separator(code);
  if (next == nullptr) {
    raise_error(s, ErrorCode::root_syntax);
    return 0.0;
  }
  code = next;
  return value;
}

}  // namespace gridwork
