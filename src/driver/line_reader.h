#pragma once
// Input lines: read, numbered, kept for the unit of work in hand, copied to
// the history file and joined into the statement buffer.
#include "driver/driver_state.h"

namespace gridwork {

struct Session;

// Reads the next line (at most 100 characters); nullptr at end of input, or
// once the console can no longer be written to, which sets the end flag;
// nullptr too when a Ctrl-C at the prompt discarded the line, which sets
// the line-discarded flag. May set the statement-complete flag and error 30.
// The first line of a unit empties the statement buffer.
const LineRecord* read_line(Session& s);
// Ends the unit in hand: the next line read begins a new one.
void free_line_list(Session& s);

}  // namespace gridwork
