#pragma once
// One piece of a code string, run by what it holds: a special-function call
// by its own routine, anything else by the interpreter.
#include <cstddef>
#include <cstdint>

#include "compiler/compiled_statement.h"

namespace gridwork {

struct Session;

// Runs the piece at `code` with operands from `cursor` on and leaves the
// cursor after the last one consumed. Gives the result, valid until the next
// release, or nullptr with the error set.
ArrayRecord* run_piece(Session& s, const uint8_t* code, const OperandList& operands, size_t& cursor);

}  // namespace gridwork
