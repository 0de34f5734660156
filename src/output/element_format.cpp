/*
 * Formats numbers and line ends through the session's output, using its current display settings.
 */
#include "output/element_format.h"

#include "session.h"

namespace gridwork {

void print_value(Session& s, double value) {
  s.out.print(" %*.*g", int{s.display.width}, int{s.display.precision}, value);
}

void print_line_end(Session& s) { s.out.write("\n"); }

}  // namespace gridwork
