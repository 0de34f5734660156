#pragma once
// The signals from outside that end the process, and what is undone before
// it ends: the live memory overflow files are removed, what must not be
// lost is written out and a terminal gets its settings back. A trap
// (fp_traps.h) ends the process with the same undoing.
#include <signal.h>

#include <string>

namespace gridwork {

// The handler's registry of files to remove: every live memory overflow file.
// Changed only while an EndSignalsHeld lives, which also spans the creation
// or removal of the file itself.
void register_live_file(const std::string& path);
void unregister_live_file(const std::string& path);

// Called by the handler of a signal from outside before the process ends:
// writes out what must not be lost, with async-signal-safe calls only.
void set_end_signal_flush(void (*flush)());

// Written to standard output, a terminal, when a trap or a signal ends the
// process: what undoes the settings the program gave the terminal.
void set_end_signal_terminal_text(const char* text);

// Every signal from outside whose default action ends the process (an
// interrupt, hang-up, quit or termination request, the CPU-time limit, a
// timer, a user signal) removes the live memory overflow files too, and
// gives a terminal that a line editor holds its modes back
// (terminal_modes.h), then ends the process by that signal as it would have
// ended without the handler: nothing could use the files afterwards. A write
// past the file-size limit fails, as on a full disk, instead of ending the
// process. A signal ignored when the program starts stays ignored.
void install_end_signal_cleanup();

// Installs the action unless the signal is ignored: whoever started the
// program (nohup, a shell for a background job) asked for that, and the
// commands of "run command:" inherit it.
void install_unless_ignored(int signal_number, const struct sigaction& action);

// The signals that install_end_signal_cleanup handles, for the mask of
// another handler that must not be interrupted by them.
sigset_t end_signal_set();

// For a handler that ends the process: removes the live files and writes
// the terminal's settings back. Async-signal-safe.
void remove_live_files();
void reset_terminal();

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

}  // namespace gridwork
