#include "platform/end_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cassert>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/terminal_modes.h"
#include "platform/write_all.h"

namespace gridwork {

namespace {

// The handlers cannot reach a session: what they undo is kept here.
struct EndRegistry {
  std::vector<std::string> live_files;  // every memory overflow file that exists
  void (*end_flush)() = nullptr;        // what an end signal writes out
  const char* terminal_text = nullptr;  // undoes the terminal's settings; none when not set
};

EndRegistry& registry() {
  static EndRegistry state;
  return state;
}

// Every signal whose default action ends the process and that comes from
// outside the program's own code: a request to stop, a resource limit, a
// timer, a user signal. Those that report a fault of the program itself
// (SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep their default
// action, since what the handler would read may be what is broken; SIGFPE
// is the trap, and SIGPIPE and SIGXFSZ make the write fail instead.
constexpr int end_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                               SIGXCPU, SIGPROF, SIGVTALRM, SIGPOLL, SIGPWR,  SIGSTKFLT};

[[maybe_unused]] bool end_signals_held() {
  sigset_t current;
  sigprocmask(SIG_BLOCK, nullptr, &current);
  for (int signal_number : end_signals) {
    if (sigismember(&current, signal_number) != 1) return false;
  }
  return true;
}

// Output still buffered is not written out, the run was asked to stop;
// but the reports of what has happened are.
void on_end_signal(int signal_number) {
  restore_kept_terminal_modes();
  if (registry().end_flush != nullptr) registry().end_flush();
  remove_live_files();
  reset_terminal();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// The write past the file-size limit returns an error, which its caller
// reports as for a full disk.
void on_file_size_limit(int) {}

}  // namespace

void remove_live_files() {
  for (const std::string& path : registry().live_files) ::unlink(path.c_str());
}

void reset_terminal() {
  if (registry().terminal_text != nullptr) write_all(STDOUT_FILENO, registry().terminal_text);
}

sigset_t end_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : end_signals) sigaddset(&set, signal_number);
  return set;
}

void install_end_signal_cleanup() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_end_signal;
  action.sa_mask = end_signal_set();
  for (int signal_number : end_signals) install_unless_ignored(signal_number, action);
  // A handler that does nothing rather than SIG_IGN, which the commands of
  // "run command:" would inherit.
  action.sa_handler = on_file_size_limit;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  install_unless_ignored(SIGXFSZ, action);
}

void install_unless_ignored(int signal_number, const struct sigaction& action) {
  struct sigaction inherited;
  if (sigaction(signal_number, nullptr, &inherited) != 0 || inherited.sa_handler == SIG_IGN) return;
  sigaction(signal_number, &action, nullptr);
}

EndSignalsHeld::EndSignalsHeld() {
  sigset_t held = end_signal_set();
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

EndSignalsHeld::~EndSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void register_live_file(const std::string& path) {
  assert(end_signals_held());
  registry().live_files.push_back(path);
}

void unregister_live_file(const std::string& path) {
  assert(end_signals_held());
  std::vector<std::string>& files = registry().live_files;
  // The newest file usually goes first.
  for (auto entry = files.rbegin(); entry != files.rend(); ++entry) {
    if (*entry == path) {
      files.erase(std::next(entry).base());
      return;
    }
  }
}

void set_end_signal_flush(void (*flush)()) { registry().end_flush = flush; }
void set_end_signal_terminal_text(const char* text) { registry().terminal_text = text; }

}  // namespace gridwork
