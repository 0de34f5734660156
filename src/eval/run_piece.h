#pragma once
// A piece of a code string or a whole statement, run by what it holds: a
// special-function call by its own routine, anything else by the
// interpreter.
#include <cstddef>
#include <cstdint>

#include "compiler/compiled_statement.h"

namespace gridwork {

struct Session;

// Runs the piece at `code` by its first code, with operands from `cursor` on,
// and leaves the cursor after the last one consumed. Gives the result, valid
// until the next release or evaluation, or nullptr with the error set.
ArrayRecord* run_piece(Session& s, const uint8_t* code, const OperandList& operands, size_t& cursor);

// Runs a whole statement that is no assignment, by the special function the
// compiler recorded in it rather than by its first code. The two differ only
// where a call follows a comma at depth 0 and the separators add up, as in
// mod(1), derivative_1(x, x^2): such a statement is run as a call, which
// refuses it, where run_piece would evaluate it.
ArrayRecord* run_statement_codes(Session& s, const CompiledStatement& statement);

}  // namespace gridwork
