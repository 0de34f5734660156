#pragma once
// The op-code interpreter: an operator stack and an operand stack settle
// precedence at run time while the codes are read left to right.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/array_record.h"
#include "compiler/compiled_statement.h"

namespace gridwork {

struct Session;

// The operator and operand stacks keep the limit of 101 entries (errors 37
// and 35). The pending-array stack and the release list grow as needed.
inline constexpr size_t stack_limit = 101;

struct EvaluatorState {
  std::vector<uint8_t> operators;     // op-codes
  std::vector<ArrayRecord*> operands; // shared references; the stacks own nothing
  std::vector<ArrayRecord*> pending;  // arrays waiting for their bracket list
  std::vector<ArrayPtr> release_list; // the work matrices made since the last release
};

// Runs the code piece at `code` (up to a NUL, op_value_mark or
// op_item_separator), taking operands from `operands` starting at `cursor`
// and leaving the cursor after the last one consumed. Gives the result,
// valid until the next release, or nullptr with the error set (the work
// matrices are then released, and a failed create deletes its array).
ArrayRecord* evaluate(Session& s, const uint8_t* code, const OperandList& operands, size_t& cursor);

void reset_evaluator(Session& s);
// Empties the stacks and frees every work matrix on the release list.
void release_work_matrices(Session& s);
// Puts a work matrix on the release list and gives a reference to it.
ArrayRecord* register_work_matrix(Session& s, ArrayPtr matrix);

void push_operand(Session& s, ArrayRecord* array);  // error 35 when full
ArrayRecord* pop_operand(Session& s);                // error 36 when empty
void push_operator(Session& s, uint8_t code);        // error 37 when full
uint8_t pop_operator(Session& s);                    // error 38 when empty
uint8_t top_operator(Session& s);                    // 0 when empty
void push_pending(Session& s, ArrayRecord* array);
ArrayRecord* pop_pending(Session& s);                // error 36 when empty

}  // namespace gridwork
