#pragma once
// Start-up, the read-and-run loop and shutdown.
#include <span>

namespace gridwork {

struct Session;

void print_banner(Session& s);
// The start-up of a fresh session: the banner, empty evaluator stacks and
// the command-line options. `arguments` are the program's, its name first;
// "-version" and "-v", in any letter case, print the banner again.
void start_session(Session& s, std::span<char* const> arguments);
// Reads and runs units of work until the end flag is set, then shuts down.
void run_main_loop(Session& s);
void shutdown(Session& s);

}  // namespace gridwork
