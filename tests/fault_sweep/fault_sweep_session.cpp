// One run of the calculator on the script at standard input, with the Nth
// call of the storage layer's file system failing (EIO). The run is the
// program's own: the same streams, traps, cleanup and shutdown, in the
// current directory. run_fault_sweep.sh runs every transcript this way for
// N = 1, 2, ... until a run injects nothing.
//
//   fault_sweep_session REPORT N [disk]
//
// REPORT receives, at the moment call N fails (so that it is there even when
// a trap ends the run afterwards),
//   injected KIND LINE PENDING WORKER
// with the kind of call, the number of the first line of the unit in hand,
// PENDING 1 when an error was already set then (that error wins over the
// fault's) and WORKER 1 when a worker thread of the matrix product made the
// call. A trap that ends the run leaves the first line of its unit:
//   trapped LINE
// At the end of the run, normal or by a trap, it receives the number of
// calls made:
//   calls COUNT
// "disk" sets the in-memory limit to 0, as the stress build does, so that
// every array but the literals and special variables lives on file.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "driver/main_loop.h"
#include "faulty_file_system.h"
#include "platform/console_streams.h"
#include "platform/end_signals.h"
#include "platform/fp_traps.h"
#include "session.h"

namespace {

const char* call_name(gridwork::FileCall call) {
  using gridwork::FileCall;
  switch (call) {
    case FileCall::create: return "create";
    case FileCall::open: return "open";
    case FileCall::read: return "read";
    case FileCall::write: return "write";
    case FileCall::seek: return "seek";
    case FileCall::flush: return "flush";
    case FileCall::close: return "close";
    case FileCall::remove: return "remove";
    case FileCall::allocate: return "allocate";
  }
  return "unknown";
}

int report_descriptor = -1;

// Written with one system call, unbuffered: a trap may end the process at
// any later moment.
void report(const std::string& line) {
  if (::write(report_descriptor, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::perror("fault_sweep_session: report");
    std::abort();
  }
}

class ReportingFileSystem : public gridwork::FaultyFileSystem {
 public:
  void watch(const gridwork::Session& s) { session_ = &s; }
  // The first line of the unit in hand.
  uint32_t line() const { return session_ != nullptr ? session_->driver.current_line : 0; }

  unsigned total_calls() const {
    unsigned total = 0;
    for (auto kind = size_t{0}; kind <= static_cast<size_t>(gridwork::FileCall::allocate); ++kind) {
      total += calls(static_cast<gridwork::FileCall>(kind));
    }
    return total;
  }

 protected:
  // Also called on a worker thread of the matrix product, while the
  // session's own thread waits for the workers and changes nothing.
  void failed(gridwork::FileCall call) override {
    bool pending = session_ != nullptr && session_->failed();
    bool worker = std::this_thread::get_id() != main_thread_;
    report(std::string("injected ") + call_name(call) + " " + std::to_string(line()) + " " +
           (pending ? "1" : "0") + " " + (worker ? "1" : "0") + "\n");
  }

 private:
  const gridwork::Session* session_ = nullptr;  // the run, once it exists
  std::thread::id main_thread_ = std::this_thread::get_id();  // the session's thread
};

ReportingFileSystem files;

void report_calls() { report("calls " + std::to_string(files.total_calls()) + "\n"); }

// A trap ends the run as it ends the program's, after its line and the
// count of calls.
void flush_before_trap() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  report("trapped " + std::to_string(files.line()) + "\n");
  report_calls();
}

[[noreturn]] void usage() {
  std::cerr << "usage: fault_sweep_session REPORT N [disk]\n";
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) usage();
  std::string_view count_text = argv[2];
  unsigned nth = 0;
  auto [end, error] = std::from_chars(count_text.data(), count_text.data() + count_text.size(), nth);
  if (error != std::errc() || end != count_text.data() + count_text.size()) usage();
  bool on_disk = argc == 4 && std::string_view(argv[3]) == "disk";
  if (argc == 4 && !on_disk) usage();

  report_descriptor = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (report_descriptor < 0) {
    std::perror("fault_sweep_session: report");
    return 2;
  }

  gridwork::set_up_console_streams();
  gridwork::install_fp_traps();
  gridwork::install_end_signal_cleanup();
  gridwork::set_trap_flush(flush_before_trap);

  if (nth > 0) files.fail_at(nth);
  bool reported = false;
  {
    gridwork::Session session(std::cin, std::cout, std::cerr, files);
    files.watch(session);
    if (on_disk) session.in_memory_limit = 0;
    gridwork::start_session(session, {});
    gridwork::run_main_loop(session);
    reported = session.driver.error_reported;
  }
  report_calls();
  ::close(report_descriptor);
  return reported ? 1 : 0;
}
