#pragma once
// One line on standard error that tells how far a long operation has come,
// for someone watching a terminal: it appears once the operation has run
// for a second, is rewritten in place a few times a second and is erased
// when the operation ends. Of nested operations only the outermost shows.
// Nothing is written unless show_progress_on_terminal found terminals.
#include <atomic>
#include <cstdint>
#include <string>

namespace gridwork {

// Called once at start-up: progress lines are shown from now on when
// standard input and standard error are both terminals.
void show_progress_on_terminal();

// Takes the line off the screen, if one shows, before a message that ends
// the run, once a thread that draws it is done; nothing draws it again.
// Safe in a signal handler.
void erase_progress_line();

class ProgressLine {
 public:
  // `total` steps make the whole operation; 0 when the steps are only counted.
  ProgressLine(std::string what, uint64_t total);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine();

  // `done` steps are done; cheap enough for every block of a pass. Any
  // thread of the operation may call it: the one that finds the line free
  // draws it, the others go on. A line that finds no memory for its text
  // is not drawn.
  void reach(uint64_t done);
  // `steps` more are done, counted over all the threads of the operation.
  void add(uint64_t steps) { reach(done_ += steps); }

 private:
  bool outermost_;
  std::atomic<uint64_t> done_{0};  // the steps add() has counted
};

}  // namespace gridwork
