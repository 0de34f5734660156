/*
 * Opens an operation's two operands for reading, then its result for writing, stopping once the
 * session has failed.
 */
#include "eval/operation_handles.h"

#include "session.h"

namespace gridwork {

OperationHandles::OperationHandles(Session& s, ArrayRecord& left, ArrayRecord& right,
                               ArrayRecord& result) {
  left_.emplace(s, left, AccessMode::read);
  if (s.failed()) return;
  // An operand used twice, as in x * x, is opened once; right_ stays empty, which ok() accepts.
  if (&right != &left) {
    right_.emplace(s, right, AccessMode::read);
    if (s.failed()) return;
  }
  result_.emplace(s, result, AccessMode::write);
}

bool OperationHandles::ok() const {
  return left_ && left_->ok() && (!right_ || right_->ok()) && result_ && result_->ok();
}

bool OperationHandles::close() {
  bool closed = true;
  // close() stands left of && so that an earlier failure never skips a later close.
  if (result_) closed = result_->close() && closed;
  if (right_) closed = right_->close() && closed;
  if (left_) closed = left_->close() && closed;
  return closed;
}

}  // namespace gridwork
