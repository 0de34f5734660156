#include "platform/terminal_modes.h"

#include <termios.h>

#include <atomic>
#include <cassert>

namespace gridwork {

namespace {

// Read by a signal handler at any moment: the modes are complete before the
// descriptor that makes them valid is published.
struct KeptModes {
  termios modes{};                 // as they were when the editor took over
  std::atomic<int> descriptor{-1}; // the terminal's, or -1 while none is kept
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");

KeptModes kept;

}  // namespace

TerminalModesKept::TerminalModesKept(int descriptor) {
  assert(kept.descriptor.load() < 0);
  if (::tcgetattr(descriptor, &kept.modes) == 0) kept.descriptor.store(descriptor);
}

TerminalModesKept::~TerminalModesKept() { kept.descriptor.store(-1); }

// At once rather than after the output drains: a terminal nobody reads
// would never drain, and the process would not end.
void restore_kept_terminal_modes() {
  const int descriptor = kept.descriptor.load();
  if (descriptor >= 0) ::tcsetattr(descriptor, TCSANOW, &kept.modes);
}

}  // namespace gridwork
