#pragma once
// The modes of a terminal that a line editor takes over while it reads a
// line. A signal that ends the process then (end_signals.h) gives them back
// first: otherwise the shell would get a terminal that neither echoes nor
// waits for whole lines.
namespace gridwork {

// While one lives, the terminal on the descriptor has its present modes
// given back by an end signal. At most one lives at a time.
class TerminalModesKept {
 public:
  explicit TerminalModesKept(int descriptor);
  TerminalModesKept(const TerminalModesKept&) = delete;
  TerminalModesKept& operator=(const TerminalModesKept&) = delete;
  ~TerminalModesKept();
};

// For the signal handler: sets the kept modes again, when there are any.
void restore_kept_terminal_modes();

}  // namespace gridwork
