// The evaluator's stacks and the operations on their entries.
#include "core/error.h"
#include "core/limits.h"
#include "eval/evaluator.h"
#include "eval/work_matrices.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

// Only the three stacks are emptied. They own nothing, so no array is freed here, and release_list
// and held_result stay as they are.
void reset_evaluator(Session& s) {
  s.evaluator.operators.clear();
  s.evaluator.operands.clear();
  s.evaluator.pending.clear();
}

void push_operand(Session& s, ArrayRecord* array) {
  if (s.evaluator.operands.size() >= stack_limit) {
    raise_error(s, ErrorCode::operand_stack_overflow);
    return;
  }
  s.evaluator.operands.emplace_back(array, 0.0, uint16_t{1});
}

// The null array marks the entry as a value held on the stack. The dimension count goes with it so
// that operand_array can later make a record with that many dimensions.
void push_value(Session& s, double value, uint16_t dimension_count) {
  if (s.evaluator.operands.size() >= stack_limit) {
    raise_error(s, ErrorCode::operand_stack_overflow);
    return;
  }
  s.evaluator.operands.emplace_back(nullptr, value, dimension_count);
}

// After an underflow the returned entry looks like a valid 0.0 with one dimension, so a caller has
// to test s.failed() before using it.
StackOperand pop_stack_operand(Session& s) {
  if (s.evaluator.operands.empty()) {
    raise_error(s, ErrorCode::operand_stack_underflow);
    return {};
  }
  const StackOperand top = s.evaluator.operands.back();
  s.evaluator.operands.pop_back();
  return top;
}

ArrayRecord* pop_operand(Session& s) {
  const StackOperand top = pop_stack_operand(s);
  if (s.failed()) return nullptr;
  return operand_array(s, top);
}

ArrayRecord* operand_array(Session& s, const StackOperand& operand) {
  if (operand.array != nullptr) return operand.array;
  return single_result(s, operand.value, operand.dimension_count);
}

// A held value is written into held_result instead of a new record, so the next held value popped
// here overwrites what an earlier pointer shows. An empty stack goes to pop_operand, which raises
// the underflow.
ArrayRecord* pop_result(Session& s) {
  auto& stack = s.evaluator.operands;
  if (stack.empty() || stack.back().array != nullptr) return pop_operand(s);
  const StackOperand& top = stack.back();
  ArrayRecord& result = s.evaluator.held_result;
  // The sizes of a held value are all 1, so they need rebuilding only when their number changes.
  if (result.dimension_count != top.dimension_count) {
    result.dimension_count = top.dimension_count;
    result.dimension_sizes.assign(top.dimension_count, 1);
  }
  result.elements[0] = top.value;
  // top refers into the stack, so the entry may go only after its last use above.
  stack.pop_back();
  return &result;
}

double pop_single_value(Session& s) {
  const StackOperand operand = pop_stack_operand(s);
  if (s.failed()) return 0.0;
  if (operand.element_count() != 1) {
    raise_error(s, ErrorCode::step_not_single_value);
    return 0.0;
  }
  return first_element(s, operand);
}

double first_element(Session& s, const StackOperand& operand) {
  return operand.array == nullptr ? operand.value : read_first_element(s, *operand.array);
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
    return 0;
  }
  uint8_t top = s.evaluator.operators.back();
  s.evaluator.operators.pop_back();
  return top;
}

// Unlike pop_operator, an empty stack is no error here and reads as 0.
uint8_t top_operator(Session& s) {
  return s.evaluator.operators.empty() ? 0 : s.evaluator.operators.back();
}

void push_pending(Session& s, ArrayRecord* array) { s.evaluator.pending.push_back(array); }

// An underflow here raises the same error code as one of the operand stack.
ArrayRecord* pop_pending(Session& s) {
  if (s.evaluator.pending.empty()) {
    raise_error(s, ErrorCode::operand_stack_underflow);
    return nullptr;
  }
  ArrayRecord* top = s.evaluator.pending.back();
  s.evaluator.pending.pop_back();
  return top;
}

}  // namespace gridwork
