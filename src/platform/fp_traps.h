#pragma once
// The signals that end the process. Division by zero, invalid operations
// and overflow in the program's own arithmetic end it with "Floating point
// error: " and the kind on the error stream, exit status 3. Before it ends,
// the process writes out what it had printed and removes the live memory
// overflow files; the signals from outside remove those files too.
#include <signal.h>

#include <string>

namespace gridwork {

// Enables the three exceptions and installs the handler.
void install_fp_traps();

// The handler's registry of files to remove: every live memory overflow file.
// Changed only while an EndSignalsHeld lives, which also spans the creation
// or removal of the file itself.
void register_live_file(const std::string& path);
void unregister_live_file(const std::string& path);

// Called by the handler before the process ends (flushes the output).
void set_trap_flush(void (*flush)());
// Called by the handler of a signal from outside before the process ends:
// writes out what must not be lost, with async-signal-safe calls only.
void set_end_signal_flush(void (*flush)());

// Written to standard output, a terminal, when a trap or a signal ends the
// process: what undoes the settings the program gave the terminal.
void set_end_signal_terminal_text(const char* text);

// The traps are a setting of each thread; a trap in any thread ends the
// process as above.
int enabled_fp_traps();

// Every signal from outside whose default action ends the process (an
// interrupt, hang-up, quit or termination request, the CPU-time limit, a
// timer, a user signal) removes the live memory overflow files too, and
// gives a terminal that a line editor holds its modes back
// (terminal_modes.h), then ends the process by that signal as it would have
// ended without the handler: nothing could use the files afterwards. A write past the
// file-size limit fails, as on a full disk, instead of ending the process.
// A signal ignored when the program starts stays ignored.
void install_interrupt_cleanup();

// Installs the action unless the signal is ignored: whoever started the
// program (nohup, a shell for a background job) asked for that, and the
// commands of "run command:" inherit it.
void install_unless_ignored(int signal_number, const struct sigaction& action);

// While one lives, the signals that end the process with the removal of the
// live files are held back: one that comes meanwhile is handled when it
// ends. So making a file and registering it, or unregistering it and
// removing it, are one step as far as the handler can see, and no signal
// between the two leaves a file behind or removes one that is no longer
// ours.
class EndSignalsHeld {
 public:
  EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;
  ~EndSignalsHeld();

 private:
  sigset_t previous_;
};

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
