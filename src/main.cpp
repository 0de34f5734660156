// The calculator on the console: standard input, output and error.
#include <cstdio>
#include <iostream>
#include <string>

#include "core/text.h"
#include "driver/main_loop.h"
#include "eval/evaluator.h"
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

bool is_version_option(std::string argument) {
  gridwork::lower_case(argument);
  return argument == "-version" || argument == "-v";
}

}  // namespace

int main(int argc, char** argv) {
  gridwork::set_up_console_streams();
  gridwork::install_fp_traps();
  gridwork::install_interrupt_cleanup();
  gridwork::set_trap_flush(flush_before_trap);

  gridwork::Session session(std::cin, std::cout, std::cerr);
  gridwork::print_banner(session);
  gridwork::reset_evaluator(session);
  session.driver.statement_complete = false;
  for (int i = 1; i < argc; ++i) {
    if (is_version_option(argv[i])) gridwork::print_banner(session);
  }
  gridwork::run_main_loop(session);
  // A program that runs a script can tell from the status alone whether
  // anything in it went wrong.
  return session.driver.error_reported ? 1 : 0;
}
