// The calculator on the console: standard input, output and error.
#include <cstddef>
#include <cstdio>
#include <iostream>

#include "driver/main_loop.h"
#include "platform/console_streams.h"
#include "platform/fp_traps.h"
#include "session.h"

namespace {

// Run by the trap handler before the process ends. Every C stream is
// flushed, which takes in the history file without a handle on the session.
void flush_before_trap() {
  std::cout.flush();
  std::fflush(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gridwork::set_up_console_streams();
  gridwork::install_fp_traps();
  gridwork::install_interrupt_cleanup();
  gridwork::set_trap_flush(flush_before_trap);

  gridwork::Session session(std::cin, std::cout, std::cerr);
  gridwork::start_session(session, {argv, static_cast<std::size_t>(argc)});
  gridwork::run_main_loop(session);
  return 0;
}
