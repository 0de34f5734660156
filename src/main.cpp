// The calculator on the console: standard input, output and error.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "core/error.h"
#include "driver/main_loop.h"
#include "driver/options.h"
#include "driver/terminal_hooks.h"
#include "eval/evaluator.h"
#include "platform/console_streams.h"
#include "platform/end_signals.h"
#include "platform/fp_traps.h"
#include "platform/interrupt.h"
#include "platform/progress_line.h"
#include "platform/terminal_input.h"
#include "session.h"

namespace {

// Run by the trap handler before the process ends. Every C stream is
// flushed, which takes in the history file without a handle on the session.
// At most one of standard output and standard error holds unwritten text,
// so the order of the two flushes does not matter; a progress line goes
// first, so that the message stands on a clean line. The status is the
// trap's even when standard output failed.
void flush_before_trap() {
  gridwork::erase_progress_line();
  gridwork::write_out_console();
  std::fflush(nullptr);
}

bool is_no_recall_option(std::string_view argument) {
  return gridwork::option_of(argument) == gridwork::Option::no_recall;
}

// Someone who types "gridwork script.gw" expects the script to run; the
// arguments stay ignored, but not silently.
void note_ignored_arguments(std::span<char* const> arguments) {
  for (std::string_view argument : arguments) {
    if (argument.starts_with('-')) continue;
    std::cerr << "gridwork: '" << argument << "' is not read; run a script with: gridwork < "
              << argument << '\n';
  }
  std::cerr.flush();
}

constexpr const char* usage_text = R"(Usage: gridwork [-h | --help] [-v | -version] [--no-recall]

GRIDWORK, an array calculator, reads statements and commands from standard
input and answers on standard output.

  gridwork < script.gw             run a script
  gridwork < script.gw > out.txt   keep its answers in a file
  gridwork                         type at the prompt; "exit" or Ctrl-D leaves

Options:
  -h, --help     show this text and exit without reading any input
  -v, -version   print the banner once more
  --no-recall    at a terminal, neither recall the lines typed in earlier
                 runs nor keep this run's (kept in
                 $XDG_STATE_HOME/gridwork/history, by default
                 ~/.local/state/gridwork/history)
Options are known in any letter case. Any other argument is ignored.

Exit status: 0 when no error was reported, 1 when one was, 3 after a
floating-point error.

Reference: )" GRIDWORK_DOC_DIR R"(/language.md and the manual page gridwork(1);
examples in )" GRIDWORK_DOC_DIR R"(/examples.
)";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (gridwork::option_of(argv[i]) == gridwork::Option::help) {
      std::cout << usage_text;
      return 0;
    }
  }
  gridwork::set_up_console_streams();
  if (::isatty(STDIN_FILENO)) note_ignored_arguments({argv + 1, static_cast<std::size_t>(argc - 1)});
  gridwork::install_fp_traps();
  gridwork::install_end_signal_cleanup();
  gridwork::set_trap_flush(flush_before_trap);
  gridwork::show_progress_on_terminal();

  // Prompts, line editing and a Ctrl-C that stops the work but not the run
  // are for someone at a terminal; a script from a file or a pipe is read
  // from std::cin, byte for byte, with none of them.
  std::unique_ptr<gridwork::TerminalInput> terminal;
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    const bool lasting_recall = std::none_of(argv + 1, argv + argc, is_no_recall_option);
    terminal = gridwork::TerminalInput::open(lasting_recall);
  }
  std::istream terminal_stream(terminal.get());
  terminal_stream.tie(&std::cerr);

  // The main loop ends each unit of work that runs out of memory itself;
  // only the start-up can end here, before any array or file exists.
  try {
    gridwork::Session session(terminal ? terminal_stream : std::cin, std::cout, std::cerr);
    if (terminal) {
      terminal->set_hooks(gridwork::terminal_hooks(session));
      session.driver.hints = true;
      gridwork::catch_interrupts();
    }
    gridwork::start_session(session, {argv, static_cast<std::size_t>(argc)});
    gridwork::run_main_loop(session);
    // A program that runs a script can tell from the status alone whether
    // anything in it went wrong, its answers lost included.
    const bool written = gridwork::write_out_console();
    return session.driver.error_reported || !written ? 1 : 0;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << gridwork::error_text(gridwork::out_of_memory_error)
              << gridwork::out_of_memory_detail << ".\n";
    return 1;
  }
}
