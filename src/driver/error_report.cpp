/*
 * Prints the session's pending error as two lines and marks the run as failed; the code stays set,
 * so calling again would repeat the report without its detail.
 */
#include "driver/error_report.h"

#include "core/error.h"
#include "session.h"

namespace gridwork {

void report_error(Session& s, uint32_t line_number) {
  if (s.error.code == ErrorCode::none) return;
  s.driver.error_reported = true;
  s.out.print("ERROR ON LINE %lu:\n", static_cast<unsigned long>(line_number));
  if (const char* text = error_text(s.error.code)) {
    s.out.print("%s%s.\n", text, s.error.detail.c_str());
  } else {
    s.out.print("Undefined error #%d detected.\n", static_cast<int>(s.error.code));
  }
  s.error.detail.clear();
}

}  // namespace gridwork
