#include "platform/interrupt.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace gridwork {

namespace {

// Set by the handler, looked at by the worker threads of a product too.
std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");

void on_interrupt(int) { requested = 1; }

// The TerminalChange bits noted by the handler.
std::atomic<int> terminal_changes{0};

void on_terminal_change(int signal_number) {
  terminal_changes.fetch_or(signal_number == SIGWINCH ? terminal_resized : terminal_continued);
}

constexpr int waking_signals[] = {SIGINT, SIGWINCH, SIGCONT};

// The signals that end a wait held back for its life, so that a request or
// a change cannot slip in between a look at the flags and the wait that
// follows it.
class InterruptHeld {
 public:
  InterruptHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : waking_signals) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  InterruptHeld(const InterruptHeld&) = delete;
  InterruptHeld& operator=(const InterruptHeld&) = delete;
  ~InterruptHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

  // The mask under which a wait may be ended by them.
  sigset_t open_mask() const {
    sigset_t mask = previous_;
    for (int signal_number : waking_signals) sigdelset(&mask, signal_number);
    return mask;
  }

 private:
  sigset_t previous_;
};

}  // namespace

void catch_interrupts() {
  struct sigaction current;
  if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  // Reads and writes of the files and the console go on as if nothing
  // happened; the work sees the request at its next check point.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void catch_terminal_changes() {
  struct sigaction action {};
  action.sa_handler = on_terminal_change;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, nullptr);
  sigaction(SIGCONT, &action, nullptr);
}

int take_terminal_changes() { return terminal_changes.exchange(0); }

bool take_interrupt() { return requested.exchange(0) != 0; }

bool interrupt_pending() { return requested.load(std::memory_order_relaxed) != 0; }

int read_terminal_byte(int descriptor, unsigned char& byte) {
  InterruptHeld held;
  const sigset_t open = held.open_mask();
  while (requested == 0 && terminal_changes == 0) {
    // Unlike a read, the wait is never restarted after a signal.
    pollfd input{descriptor, POLLIN, 0};
    if (::ppoll(&input, 1, nullptr, &open) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    ssize_t got = ::read(descriptor, &byte, 1);
    if (got == 1) return 1;
    if (got == 0) return 0;
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
  return requested != 0 ? -1 : 2;
}

}  // namespace gridwork
