#pragma once
// Special-function statements: derivatives, integration and root finding,
// which evaluate an expression of a variable again and again.
#include <cstddef>
#include <cstdint>

#include "compiler/compiled_statement.h"

namespace gridwork {

struct Session;

// Runs the special-function call at `code` with operands from `cursor` on;
// leaves the cursor after the call's operands. Gives a single-element work
// matrix, or nullptr with the error set.
ArrayRecord* run_special_call(Session& s, const uint8_t* code, const OperandList& operands,
                              size_t& cursor);

// Writes x into the variable, evaluates the piece at `code` from operand
// `first`, gives element 0 of the result and releases the work matrices.
double evaluate_at(Session& s, ArrayRecord& variable, double x, const uint8_t* code,
                   const OperandList& operands, size_t first);

// Evaluates the piece at `code` from the cursor, gives element 0, releases,
// and moves `code` one past the next op_item_separator (error 47 if none).
double next_argument_value(Session& s, const uint8_t*& code, const OperandList& operands,
                           size_t& cursor);

}  // namespace gridwork
