#pragma once
// The interpreter's data: its stacks and the work matrices of the statement
// in hand.
#include <cstdint>
#include <vector>

#include "storage/array_record.h"

namespace gridwork {

// The operator and operand stacks keep the limit of stack_limit entries
// (errors 37 and 35). The pending-array stack and the release list grow as
// needed.
struct EvaluatorState {
  std::vector<uint8_t> operators;     // op-codes
  std::vector<ArrayRecord*> operands; // shared references; the stacks own nothing
  std::vector<ArrayRecord*> pending;  // arrays waiting for their bracket list
  std::vector<ArrayPtr> release_list; // the work matrices made since the last release
};

}  // namespace gridwork
