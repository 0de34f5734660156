#include "eval/work_meter.h"

#include "core/error.h"
#include "platform/interrupt.h"
#include "session.h"

namespace gridwork {

bool interrupted(Session& s) {
  if (!take_interrupt()) return false;
  // The first error of the work wins, as everywhere.
  if (!s.failed()) raise_error(s, ErrorCode::interrupted);
  return true;
}

}  // namespace gridwork
