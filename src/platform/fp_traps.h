#pragma once
// Division by zero, invalid operations and overflow in the program's own
// arithmetic end the process: "Floating point error: " and the kind on the
// error stream, exit status 3. Before it ends, the process writes out what
// it had printed and removes the live memory overflow files.
#include <string>

namespace gridwork {

// Enables the three exceptions and installs the handler.
void install_fp_traps();

// The handler's registry of files to remove: every live memory overflow file.
void register_live_file(const std::string& path);
void unregister_live_file(const std::string& path);

// Called by the handler before the process ends (flushes the output).
void set_trap_flush(void (*flush)());

// The traps are a setting of each thread: a thread that computes for
// another takes on the other's with enable_fp_traps(enabled_fp_traps()
// read on the other thread). A trap in any thread ends the process as above.
int enabled_fp_traps();
void enable_fp_traps(int traps);  // exactly these of the three

// An interrupt, hang-up or termination request removes the live memory
// overflow files too, then ends the process by that signal as it would
// have ended without the handler: nothing could use the files afterwards.
void install_interrupt_cleanup();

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
