#pragma once
// Adaptive Simpson integration of an expression and Simpson's rule over a list.
#include <cstddef>
#include <cstdint>

#include "compiler/compiled_statement.h"

namespace gridwork {

struct Session;

// integ_a_simpson(x, low, high, f), with `code` at the lower limit and the
// cursor after the variable. nullptr with the error set on failure.
ArrayRecord* integ_a_simpson(Session& s, ArrayRecord& variable, const uint8_t* code,
                             const OperandList& operands, size_t& cursor);
// integ_list(h, y): pops its arguments and pushes its result.
void integ_list(Session& s);

}  // namespace gridwork
