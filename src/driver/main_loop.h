#pragma once
// Start-up, the read-and-run loop and shutdown.
namespace gridwork {

struct Session;

void print_banner(Session& s);
// Reads and runs units of work until the end flag is set, then shuts down.
void run_main_loop(Session& s);
void shutdown(Session& s);

}  // namespace gridwork
