#pragma once
// The element format: every number the program prints is one field of it.

namespace gridwork {

struct Session;

// " %*.*g" with the display width and precision; no line end.
void print_value(Session& s, double value);
void print_line_end(Session& s);

}  // namespace gridwork
