#pragma once
// Input lines: read, numbered, kept for the unit of work in hand, copied to
// the history file and joined into the statement buffer.
#include "driver/driver_state.h"

namespace gridwork {

struct Session;

// Reads the next line (at most 100 characters); nullptr at end of input,
// after a read error, or once the console can no longer be written to,
// which sets the end flag; nullptr too when a Ctrl-C at the prompt
// discarded the line, which sets the line-discarded flag. May set the
// statement-complete flag and error 30.
// The first line of a unit empties the statement buffer.
const LineRecord* read_line(Session& s);
// Ends the unit in hand: the next line read begins a new one.
void end_unit(Session& s);

// Whether the text of the physical line of the line read last goes on past
// its 100 characters: the read stopped at the limit, and neither the line's
// newline nor the end of the input comes next.
bool line_goes_on(Session& s);
// Reads the rest of the physical line of the line read last, up to its
// newline or the end of the input, and copies it to the history file; each
// piece of up to 100 characters takes a line number, as a piece read with
// read_line would.
void skip_rest_of_line(Session& s);

}  // namespace gridwork
