#pragma once
// The op-code interpreter: an operator stack and an operand stack settle
// precedence at run time while the codes are read left to right.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compiler/compiled_statement.h"
#include "eval/evaluator_state.h"
#include "storage/array_record.h"

namespace gridwork {

struct Session;

// Runs the code piece at `code` (up to a NUL, op_value_mark or
// op_item_separator), taking operands from `operands` starting at `cursor`
// and leaving the cursor after the last one consumed. Gives the result,
// valid until the next release or evaluation, or nullptr with the error set
// (the work matrices are then released, and a failed create deletes its
// array).
ArrayRecord* evaluate(Session& s, const uint8_t* code, const OperandList& operands, size_t& cursor);

void reset_evaluator(Session& s);

void push_operand(Session& s, ArrayRecord* array);  // error 35 when full
// A single value of `dimension_count` dimensions, held on the stack without
// a record; error 35 when full.
void push_value(Session& s, double value, uint16_t dimension_count);
// The top operand as an array: a value held on the stack gets a single work
// matrix of its own. Error 36 when empty.
ArrayRecord* pop_operand(Session& s);
StackOperand pop_stack_operand(Session& s);          // error 36 when empty
// An operand as an array, as pop_operand gives it; nullptr after an error.
ArrayRecord* operand_array(Session& s, const StackOperand& operand);
// The result of an evaluation: a value held on the stack is given in the
// evaluator's own record, valid until the next evaluation.
ArrayRecord* pop_result(Session& s);
// Pops the step argument of a list function: error 43 unless it holds
// exactly one element; 0.0 after an error.
double pop_single_value(Session& s);
// The first element of an operand: its own value, or its record's, read;
// 0.0 after a failed read.
double first_element(Session& s, const StackOperand& operand);
void push_operator(Session& s, uint8_t code);        // error 37 when full
uint8_t pop_operator(Session& s);                    // error 38 when empty
uint8_t top_operator(Session& s);                    // 0 when empty
void push_pending(Session& s, ArrayRecord* array);
ArrayRecord* pop_pending(Session& s);                // error 36 when empty

}  // namespace gridwork
