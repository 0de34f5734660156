#pragma once
// The five root finders, with their iteration lines on request.
#include <cstddef>
#include <cstdint>

#include "compiler/compiled_statement.h"

namespace gridwork {

struct Session;

// `function_code` is one of the root_ codes; `code` stands at the first
// starting argument and the cursor after the variable. nullptr with the
// error set on failure.
ArrayRecord* find_root(Session& s, uint8_t function_code, ArrayRecord& variable,
                       const uint8_t* code, const OperandList& operands, size_t& cursor);

}  // namespace gridwork
