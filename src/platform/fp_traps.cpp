#include "platform/fp_traps.h"

#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace gridwork {

namespace {

constexpr int trapped_exceptions = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// The one process-wide state: the handler cannot reach a session.
struct TrapRegistry {
  std::vector<std::string> live_files;  // every memory overflow file that exists
  void (*flush)() = nullptr;            // writes out the buffered output
};

TrapRegistry& registry() {
  static TrapRegistry state;
  return state;
}

const char* trap_kind(int code) {
  switch (code) {
    case FPE_FLTDIV:
    case FPE_INTDIV:
      return "Singularity (or div by zero).";
    case FPE_FLTOVF:
      return "Overflow.";
    default:
      // FPE_FLTINV; with only the three traps enabled, any other code comes
      // from a signal sent from outside.
      return "Domain.";
  }
}

void write_all(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

constexpr int end_requests[] = {SIGINT, SIGHUP, SIGTERM};

void remove_live_files() {
  for (const std::string& path : registry().live_files) ::unlink(path.c_str());
}

// An end request can come at any moment, so the registry is changed with
// those signals held back: the handler never sees it half-changed.
class EndRequestsHeld {
 public:
  EndRequestsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : end_requests) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  EndRequestsHeld(const EndRequestsHeld&) = delete;
  EndRequestsHeld& operator=(const EndRequestsHeld&) = delete;
  ~EndRequestsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// Set by the first trap of the process. Worker threads of one operation can
// trap at the same moment; the later ones wait for the first to end the
// process, so that the output is flushed and the message written once.
std::atomic_flag trap_taken = ATOMIC_FLAG_INIT;

// The traps are raised by the program's own arithmetic, synchronously, so
// the registry is never half-changed when the handler reads it: while
// worker threads compute, the thread that changes it waits for them.
void on_floating_point_trap(int, siginfo_t* info, void*) {
  if (trap_taken.test_and_set()) {
    for (;;) ::pause();
  }
  TrapRegistry& state = registry();
  if (state.flush != nullptr) state.flush();
  remove_live_files();
  write_all("Floating point error: ");
  write_all(trap_kind(info != nullptr ? info->si_code : FPE_FLTINV));
  ::_exit(3);
}

// Output still buffered is not written out: the user asked the run to stop.
void on_end_request(int signal_number) {
  remove_live_files();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void install_fp_traps() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = on_floating_point_trap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
  feclearexcept(trapped_exceptions);
  feenableexcept(trapped_exceptions);
}

void install_interrupt_cleanup() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_end_request;
  sigemptyset(&action.sa_mask);
  for (int signal_number : end_requests) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : end_requests) sigaction(signal_number, &action, nullptr);
}

void register_live_file(const std::string& path) {
  EndRequestsHeld held;
  registry().live_files.push_back(path);
}

void unregister_live_file(const std::string& path) {
  EndRequestsHeld held;
  std::vector<std::string>& files = registry().live_files;
  // The newest file usually goes first.
  for (auto entry = files.rbegin(); entry != files.rend(); ++entry) {
    if (*entry == path) {
      files.erase(std::next(entry).base());
      return;
    }
  }
}

void set_trap_flush(void (*flush)()) { registry().flush = flush; }

int enabled_fp_traps() { return fegetexcept() & trapped_exceptions; }

void enable_fp_traps(int traps) {
  fedisableexcept(trapped_exceptions);
  feclearexcept(trapped_exceptions);
  feenableexcept(traps & trapped_exceptions);
}

TrapsMasked::TrapsMasked() : enabled_(fegetexcept()) { fedisableexcept(trapped_exceptions); }

TrapsMasked::~TrapsMasked() {
  feclearexcept(trapped_exceptions);
  feenableexcept(enabled_);
}

}  // namespace gridwork
