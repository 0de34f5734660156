#pragma once
// Finite-difference derivatives of an expression and of a list of values.
#include <cstddef>
#include <cstdint>

#include "compiler/compiled_statement.h"

namespace gridwork {

struct Session;

// derivative_1 (code 31) or derivative_2 (code 32) of the body at `code`.
double central_differences(Session& s, const uint8_t* code, ArrayRecord& variable, double step,
                           const OperandList& operands, size_t first, uint8_t function_code);
// derivative(n, x, f); nullptr with the error set on failure.
ArrayRecord* fundamental_derivative(Session& s, const uint8_t* code, ArrayRecord& order,
                                    ArrayRecord& variable, const OperandList& operands,
                                    size_t first);
// derive_list(h, y): pops its arguments and pushes its result.
void derive_list(Session& s);

}  // namespace gridwork
