#include "platform/progress_line.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>

#include "platform/write_all.h"

namespace gridwork {

namespace {

constexpr int64_t first_showing_ns = 1'000'000'000;  // quick operations never show
constexpr int64_t redraw_interval_ns = 250'000'000;

// One terminal, one line: the state is the process's, like the stream. The
// outermost operation's thread sets it up and ends it; in between, the
// drawing fields belong to whoever holds the line.
struct ProgressState {
  bool enabled = false;      // standard input and standard error are terminals
  int depth = 0;             // operations under way, nested
  std::string what;          // the outermost operation's name
  uint64_t total = 0;        // its steps; 0 when they are counted
  int64_t started_ns = 0;
  int64_t drawn_ns = 0;      // when the line was last written; while held
  size_t drawn_length = 0;   // characters of the line on the screen, 0 when none; while held
};

ProgressState& state() {
  static ProgressState progress;
  return progress;
}

// Held by the one thread that writes the line: a worker of a product that
// draws it while the others go on, the operation's own thread that erases
// it at the end, or for good the handler of a trap. A flag rather than a
// mutex, since the handler takes it.
std::atomic_flag line_held = ATOMIC_FLAG_INIT;
// Whether this thread holds the line: a handler that interrupts the drawing
// thread itself must not wait for it.
thread_local bool held_here = false;

// Holds the line for its life, when it can have it at once.
class LineHeld {
 public:
  LineHeld() : held_(!line_held.test_and_set(std::memory_order_acquire)) {
    if (held_) held_here = true;
  }
  LineHeld(const LineHeld&) = delete;
  LineHeld& operator=(const LineHeld&) = delete;
  ~LineHeld() {
    if (!held_) return;
    held_here = false;
    line_held.clear(std::memory_order_release);
  }
  explicit operator bool() const { return held_; }

 private:
  bool held_;
};

int64_t now_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Back to the start of the line, the new text over the old one, and blanks
// over what the old one had beyond it.
void draw(ProgressState& progress, const std::string& text) {
  std::string line = "\r" + text;
  if (text.size() < progress.drawn_length) {
    line.append(progress.drawn_length - text.size(), ' ');
    line += "\r" + text;
  }
  write_all(STDERR_FILENO, line);
  progress.drawn_length = text.size();
}

// Blanks over the line on the screen, if one shows; written without
// allocating, for the handler of a trap. The caller holds the line.
void erase(ProgressState& progress) {
  static constexpr char blanks[] = "                                ";
  size_t left = progress.drawn_length;
  if (left == 0) return;
  progress.drawn_length = 0;
  if (::write(STDERR_FILENO, "\r", 1) != 1) return;
  while (left > 0) {
    const size_t part = std::min(left, sizeof blanks - 1);
    if (::write(STDERR_FILENO, blanks, part) <= 0) return;
    left -= part;
  }
  static_cast<void>(::write(STDERR_FILENO, "\r", 1));
}

}  // namespace

// A script from a file or a pipe has no one watching, even when standard
// error is left at the terminal it was typed at.
void show_progress_on_terminal() {
  state().enabled = ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

// A drawing thread finishes its line first; the line stays held, so that
// nothing draws over the message that follows.
void erase_progress_line() {
  if (!held_here) {
    while (line_held.test_and_set(std::memory_order_acquire)) {
    }
    held_here = true;
  }
  erase(state());
}

ProgressLine::ProgressLine(std::string what, uint64_t total) {
  ProgressState& progress = state();
  outermost_ = progress.enabled && progress.depth++ == 0;
  if (!outermost_) return;
  progress.what = std::move(what);
  progress.total = total;
  progress.started_ns = now_ns();
  progress.drawn_ns = 0;
  progress.drawn_length = 0;
}

ProgressLine::~ProgressLine() {
  ProgressState& progress = state();
  if (!progress.enabled) return;
  --progress.depth;
  if (!outermost_) return;
  // Free unless a trap took it for good: the operation's threads are done.
  if (LineHeld held; held) erase(progress);
}

void ProgressLine::reach(uint64_t done) {
  if (!outermost_) return;
  LineHeld held;
  if (!held) return;
  ProgressState& progress = state();
  const int64_t now = now_ns();
  if (now - progress.started_ns < first_showing_ns || now - progress.drawn_ns < redraw_interval_ns)
    return;
  progress.drawn_ns = now;
  // "product 37%", or for counted steps "root search iteration 12".
  try {
    std::string text = progress.what + " ";
    if (progress.total > 0) {
      text += std::to_string(done * 100 / progress.total) + "%";
    } else {
      text += std::to_string(done);
    }
    draw(progress, text);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace gridwork
