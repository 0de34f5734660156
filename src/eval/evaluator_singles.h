#pragma once
// The interpreter's operations on single values in memory, computed on the
// operand stack itself: no work matrix is made, and the result is held on
// the stack with the shape the arithmetic or the function would give its
// work matrix. Each gives false, with nothing taken, where an operand is an
// array or on file, or where the operation would refuse its operands: the
// array operation then runs and raises the error itself.
#include <cstdint>

namespace gridwork {

struct Session;

// A change of sign of the top operand.
bool negate_single_value(Session& s);

// The binary operator `code` on the two top operands.
bool apply_to_single_values(Session& s, uint8_t code);

// The element-wise function whose code is on top of the operator stack, on
// its arguments, the last on top; its code is popped with them.
bool apply_function_to_single_value(Session& s);

}  // namespace gridwork
