// The evaluator's stacks.
#include "core/error.h"
#include "core/limits.h"
#include "eval/evaluator.h"
#include "session.h"

namespace gridwork {

// Keeps the operators, operands and pending arrays of an evaluation in last-in, first-out order; a
// refused push or pop sets the session's error and leaves its stack unchanged, so callers test
// s.failed() before going on.
void reset_evaluator(Session& s) {
  // The release list is left alone, so emptying the stacks frees no work matrix.
  s.evaluator.operators.clear();
  s.evaluator.operands.clear();
  s.evaluator.pending.clear();
}

void push_operand(Session& s, ArrayRecord* array) {
  if (s.evaluator.operands.size() >= stack_limit) {
    raise_error(s, ErrorCode::operand_stack_overflow);
    return;
  }
  s.evaluator.operands.push_back(array);
}

ArrayRecord* pop_operand(Session& s) {
  if (s.evaluator.operands.empty()) {
    raise_error(s, ErrorCode::operand_stack_underflow);
    return nullptr;
  }
  ArrayRecord* top = s.evaluator.operands.back();
  s.evaluator.operands.pop_back();
  return top;
}

void push_operator(Session& s, uint8_t code) {
  if (s.evaluator.operators.size() >= stack_limit) {
    raise_error(s, ErrorCode::operator_stack_overflow);
    return;
  }
  s.evaluator.operators.push_back(code);
}

uint8_t pop_operator(Session& s) {
  if (s.evaluator.operators.empty()) {
    raise_error(s, ErrorCode::operator_stack_underflow);
    // Only a filler: apply_top_operator tests s.failed() before it looks at the code.
    return 0;
  }
  uint8_t top = s.evaluator.operators.back();
  s.evaluator.operators.pop_back();
  return top;
}

// Sets no error on an empty stack, unlike pop_operator; apply_element_function reads its code here
// and pops it only once the result is written.
uint8_t top_operator(Session& s) {
  return s.evaluator.operators.empty() ? 0 : s.evaluator.operators.back();
}

void push_pending(Session& s, ArrayRecord* array) { s.evaluator.pending.push_back(array); }

ArrayRecord* pop_pending(Session& s) {
  if (s.evaluator.pending.empty()) {
    // Shares the operand stack's error, even if that stack still holds entries.
    raise_error(s, ErrorCode::operand_stack_underflow);
    return nullptr;
  }
  ArrayRecord* top = s.evaluator.pending.back();
  s.evaluator.pending.pop_back();
  return top;
}

}  // namespace gridwork
