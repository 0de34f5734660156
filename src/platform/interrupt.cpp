#include "platform/interrupt.h"

#include <signal.h>

#include <atomic>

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

bool terminal_change_pending() { return terminal_changes.load(std::memory_order_relaxed) != 0; }

}  // namespace gridwork
