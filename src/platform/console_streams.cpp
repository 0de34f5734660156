#include "platform/console_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/console_buffer.h"
#include "platform/end_signals.h"
#include "platform/write_all.h"

namespace gridwork {

namespace {

bool is_regular_file(int descriptor) {
  struct stat status;
  return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

void on_broken_pipe(int) {}

// A standard descriptor closed by whoever started the program would be
// the first one a file of the program gets, and its output would land in
// an array's file. /dev/null opened the other way round holds the place
// for the life of the process: a read or write there fails as on the
// closed descriptor, and the commands of "run command:" find it closed.
// Taken in order, each gets the lowest free number, its own.
void hold_closed_standard_descriptors() {
  constexpr int other_way[] = {O_WRONLY, O_RDONLY, O_RDONLY};
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
      static_cast<void>(::open("/dev/null", other_way[descriptor] | O_CLOEXEC));
  }
}

// The buffers of the two streams, for the rest of the process. At its end
// the streams get their own back, which the library writes out once more
// at exit, after this object is gone.
class ConsoleBuffers {
 public:
  ConsoleBuffers()
      : own_output_(std::cout.rdbuf(&output)), own_errors_(std::cerr.rdbuf(&errors)) {
    at_end.store(&errors);
  }
  ConsoleBuffers(const ConsoleBuffers&) = delete;
  ConsoleBuffers& operator=(const ConsoleBuffers&) = delete;
  ~ConsoleBuffers() {
    at_end.store(nullptr);
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(own_output_);
    std::cerr.rdbuf(own_errors_);
  }

  ConsoleBuffer output{STDOUT_FILENO, BUFSIZ};
  ConsoleBuffer errors{STDERR_FILENO, BUFSIZ};
  // What a signal that ends the process writes out, while there is one.
  static inline std::atomic<const ConsoleBuffer*> at_end{nullptr};

 private:
  std::streambuf* const own_output_;
  std::streambuf* const own_errors_;
};
static_assert(std::atomic<const ConsoleBuffer*>::is_always_lock_free,
              "the handler may only touch a lock-free pointer");

ConsoleBuffers& buffers() {
  static ConsoleBuffers console;
  return console;
}

// The reports made before the signal stay: only standard error can hold
// them back, and standard output was written out before each of them.
void write_out_reports_at_end() {
  if (const ConsoleBuffer* errors = ConsoleBuffers::at_end.load()) errors->write_out_at_end();
}

}  // namespace

void set_up_console_streams() {
  hold_closed_standard_descriptors();
  // Nothing in the program writes or reads the standard streams through C
  // stdio, so the C++ streams need not go through it character by
  // character. Standard error is buffered as well, so that a report costs
  // no system call of its own; it stays tied to standard output, which is
  // written out before each report, and the session's writer writes out
  // standard error before each text on standard output, so that the
  // console still shows everything in the order it was written.
  std::ios::sync_with_stdio(false);
  buffers();
  std::cerr.unsetf(std::ios::unitbuf);
  set_end_signal_flush(write_out_reports_at_end);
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

bool write_out_console() {
  std::cout.flush();
  std::cerr.flush();
  const int failure = buffers().output.failure();
  if (failure == 0 || failure == EPIPE) return true;
  // Straight to the descriptor: the message is the last word of the run.
  write_all(STDERR_FILENO, "gridwork: standard output: ");
  write_all(STDERR_FILENO, std::strerror(failure));
  write_all(STDERR_FILENO, "\n");
  return false;
}

}  // namespace gridwork
