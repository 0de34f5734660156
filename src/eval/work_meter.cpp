#include "eval/work_meter.h"

#include "core/error.h"
#include "platform/interrupt.h"
#include "session.h"

namespace gridwork {

bool interrupted(Session& s) {
  if (!take_interrupt()) return false;
  // Only a terminal sends one, and it has echoed the Ctrl-C as "^C" with no
  // line end: the report starts on a line of its own.
  s.out.write_console("\n");
  // The first error of the work wins, as everywhere.
  if (!s.failed()) raise_error(s, ErrorCode::interrupted);
  return true;
}

}  // namespace gridwork
