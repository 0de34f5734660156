#pragma once
// The element-wise function library, applied when the closing bracket of a
// call has been processed: the function code is on top of the operator
// stack and the arguments on the operand stack, the last on top.
namespace gridwork {

struct Session;

void apply_element_function(Session& s);

}  // namespace gridwork
