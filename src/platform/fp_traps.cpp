#include "platform/fp_traps.h"

#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/end_signals.h"
#include "platform/write_all.h"

namespace gridwork {

namespace {

// What a run that a trap ended exits with.
constexpr int trap_exit_status = 3;

// The handler cannot reach a session: what it needs is kept here.
struct TrapRegistry {
  void (*flush)() = nullptr;       // writes out the buffered output
  bool error_at_terminal = false;  // standard error is a terminal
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

// Set by the first trap of the process. Worker threads of one operation can
// trap at the same moment; the later ones wait for the first to end the
// process, so that the output is flushed and the message written once.
std::atomic_flag trap_taken = ATOMIC_FLAG_INIT;

// The traps are raised by the program's own arithmetic, synchronously, so
// the registry is never half-changed when the handler reads it: while
// worker threads compute, the thread that changes it waits for them. An end
// signal waits: the run ends with the trap's message and status.
void on_floating_point_trap(int, siginfo_t* info, void*) {
  if (trap_taken.test_and_set()) {
    for (;;) ::pause();
  }
  TrapRegistry& state = registry();
  if (state.flush != nullptr) state.flush();
  remove_live_files();
  write_all(STDERR_FILENO, "Floating point error: ");
  write_all(STDERR_FILENO, trap_kind(info != nullptr ? info->si_code : FPE_FLTINV));
  // The message has no line end of its own; at a terminal the shell's
  // prompt would follow on the same line.
  if (state.error_at_terminal) write_all(STDERR_FILENO, "\n");
  reset_terminal();
  ::_exit(trap_exit_status);
}

}  // namespace

// Installed even when SIGFPE is ignored: the system cannot ignore a trap
// and would end the process without the message.
void install_fp_traps() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = on_floating_point_trap;
  action.sa_flags = SA_SIGINFO;
  action.sa_mask = end_signal_set();
  sigaction(SIGFPE, &action, nullptr);
  registry().error_at_terminal = ::isatty(STDERR_FILENO) == 1;
  feclearexcept(trapped_exceptions);
  feenableexcept(trapped_exceptions);
}

void set_trap_flush(void (*flush)()) { registry().flush = flush; }

int enabled_fp_traps() { return fegetexcept() & trapped_exceptions; }

TrapsMasked::TrapsMasked() : enabled_(fegetexcept()) { fedisableexcept(trapped_exceptions); }

TrapsMasked::~TrapsMasked() {
  feclearexcept(trapped_exceptions);
  feenableexcept(enabled_);
}

}  // namespace gridwork
