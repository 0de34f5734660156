#pragma once
// The interpreter's data: its stacks and the work matrices of the statement
// in hand.
#include <cstdint>
#include <vector>

#include "storage/array_record.h"

namespace gridwork {

// An entry of the operand stack: an array, or a single value computed by
// the interpreter and held on the stack itself, with no record, until
// something needs it as an array. A single value's dimensions are all of
// size 1.
struct StackOperand {
  StackOperand() = default;
  // Built in place, field by field: a wide copy of an entry that was just
  // written field by field waits until the writes have left the store
  // buffer, which costs more than the rest of an operation.
  StackOperand(ArrayRecord* a, double v, uint16_t d) : array(a), value(v), dimension_count(d) {}

  ArrayRecord* array = nullptr;  // a shared reference; nullptr for a value held here
  double value = 0.0;            // the element of a value held here
  uint16_t dimension_count = 1;  // the dimensions of a value held here

  uint32_t element_count() const { return array == nullptr ? 1 : array->element_count; }
  uint16_t dimensions() const {
    return array == nullptr ? dimension_count : array->dimension_count;
  }
  // A single element at hand without a file: held here, or in a record's
  // memory.
  bool single_in_memory() const { return array == nullptr || array->single_in_memory(); }
  // The element of a single value in memory.
  double single() const { return array == nullptr ? value : array->elements[0]; }
};

// The operator and operand stacks keep the limit of stack_limit entries
// (errors 37 and 35). The pending-array stack and the release list grow as
// needed.
struct EvaluatorState {
  std::vector<uint8_t> operators;      // op-codes
  std::vector<StackOperand> operands;  // the stacks own nothing
  std::vector<ArrayRecord*> pending;   // arrays waiting for their bracket list
  std::vector<ArrayPtr> release_list;  // the work matrices made since the last release
  ArrayRecord held_result;             // the result of an evaluation ending on a held value
};

}  // namespace gridwork
