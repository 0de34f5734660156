#pragma once
// Start-up, the read-and-run loop and shutdown.
#include <cstdint>
#include <span>
#include <string_view>

namespace gridwork {

struct Session;

void print_banner(Session& s);
// The start-up of a fresh session: the banner, empty evaluator stacks and
// the command-line options. `arguments` are the program's, its name first;
// "-version" and "-v", in any letter case, print the banner again.
void start_session(Session& s, std::span<char* const> arguments);
// Runs one unit of work whose first line, `first_line`, has been read into
// the statement buffer: carries out the command it is, or gathers the
// statement it begins up to its ';' and runs that. An error stays set for
// the caller to report.
void run_unit(Session& s, std::string_view first_line);
// Reads and runs units of work until the end flag is set, then shuts down.
void run_main_loop(Session& s);
void shutdown(Session& s);

// Prints the two lines that tell the user of a set error, with the given
// line number, and empties the detail. Does nothing when no error is set.
// The caller clears the code.
void report_error(Session& s, uint32_t line_number);

}  // namespace gridwork
