// The calculator on the console: standard input, output and error.
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <new>

#include "core/error.h"
#include "driver/main_loop.h"
#include "platform/console_streams.h"
#include "platform/fp_traps.h"
#include "session.h"

namespace {

// Run by the trap handler before the process ends. Every C stream is
// flushed, which takes in the history file without a handle on the session.
// At most one of standard output and standard error holds unwritten text,
// so the order of the two flushes does not matter.
void flush_before_trap() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gridwork::set_up_console_streams();
  gridwork::install_fp_traps();
  gridwork::install_interrupt_cleanup();
  gridwork::set_trap_flush(flush_before_trap);

  // The main loop ends each unit of work that runs out of memory itself;
  // only the start-up can end here, before any array or file exists.
  try {
    gridwork::Session session(std::cin, std::cout, std::cerr);
    gridwork::start_session(session, {argv, static_cast<std::size_t>(argc)});
    gridwork::run_main_loop(session);
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << gridwork::error_text(gridwork::out_of_memory_error)
              << gridwork::out_of_memory_detail << ".\n";
    return 1;
  }
  return 0;
}
