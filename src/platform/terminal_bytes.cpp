#include "platform/terminal_bytes.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interrupt.h"

namespace gridwork {

namespace {

// The signals whose handlers (platform/interrupt.cpp) note a request or a
// change.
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

int read_terminal_byte(int descriptor, unsigned char& byte) {
  InterruptHeld held;
  const sigset_t open = held.open_mask();
  while (!interrupt_pending() && !terminal_change_pending()) {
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
  return interrupt_pending() ? -1 : 2;
}

}  // namespace gridwork
