#include "platform/console_streams.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "platform/fp_traps.h"

namespace gridwork {

namespace {

bool is_regular_file(int descriptor) {
  struct stat status;
  return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

void on_broken_pipe(int) {}

}  // namespace

void set_up_console_streams() {
  // Nothing in the program writes or reads the standard streams through C
  // stdio, so the C++ streams need not go through it character by
  // character. Standard error is buffered as well, so that a report costs
  // no system call of its own; it stays tied to standard output, which is
  // written out before each report, and the session's writer writes out
  // standard error before each text on standard output, so that the
  // console still shows everything in the order it was written.
  std::ios::sync_with_stdio(false);
  std::cerr.unsetf(std::ios::unitbuf);
  // A script read from a file answers nobody line by line: its output can
  // go out in large blocks. Otherwise both streams are written out before
  // each read: the flush of standard error writes out standard output first.
  if (is_regular_file(STDIN_FILENO) && !::isatty(STDOUT_FILENO)) {
    std::cin.tie(nullptr);
  } else {
    std::cin.tie(&std::cerr);
  }
  // A write to a pipe whose reader has gone fails instead of killing the
  // process, so that the run can end as at the end of its input: the memory
  // overflow files go and the history file keeps what it was given. A
  // handler rather than SIG_IGN, which the commands of "run command:" would
  // inherit; when SIGPIPE is ignored already, the write fails just the same.
  struct sigaction action {};
  action.sa_handler = on_broken_pipe;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  install_unless_ignored(SIGPIPE, action);
}

}  // namespace gridwork
