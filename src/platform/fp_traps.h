#pragma once
// Division by zero, invalid operations and overflow in the program's own
// arithmetic end the process with "Floating point error: " and the kind on
// the error stream, exit status 3. Before it ends, the process writes out
// what it had printed and undoes what an end signal undoes (end_signals.h).
#include <fenv.h>

namespace gridwork {

// The exceptions that trap.
inline constexpr int trapped_exceptions = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// Enables the three exceptions and installs the handler.
void install_fp_traps();

// Called by the handler before the process ends (flushes the output).
void set_trap_flush(void (*flush)());

// The traps are a setting of each thread; a trap in any thread ends the
// process as above.
int enabled_fp_traps();

// While one lives, the three exceptions are masked; its end clears the
// flags raised meanwhile and restores the traps that were enabled. For
// conversions whose overflow the caller handles itself.
class TrapsMasked {
 public:
  TrapsMasked();
  TrapsMasked(const TrapsMasked&) = delete;
  TrapsMasked& operator=(const TrapsMasked&) = delete;
  ~TrapsMasked();

 private:
  int enabled_;
};

}  // namespace gridwork
