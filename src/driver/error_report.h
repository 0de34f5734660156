#pragma once
// The two lines that tell the user of an error.
#include <cstdint>

namespace gridwork {

struct Session;

// Prints the two report lines of a set error with the given line number and
// empties the detail. Does nothing when no error is set. The caller clears
// the code.
void report_error(Session& s, uint32_t line_number);

}  // namespace gridwork
