#pragma once
// Check points of long work. At each one a Ctrl-C typed at a terminal stops
// the work with error 50 ("Interrupted."), so that it ends through the
// error path like any fault: its work matrices and their files are freed
// and the arrays stay as that error leaves them. An operation measured by a
// WorkMeter also shows how far it has come (platform/progress_line.h).
#include <cstdint>
#include <string>

#include "platform/progress_line.h"

namespace gridwork {

struct Session;

// True, with error 50 raised, when a Ctrl-C asked the work to stop.
bool interrupted(Session& s);

class WorkMeter {
 public:
  // The operation is `total` steps long.
  WorkMeter(Session& s, std::string what, uint64_t total)
      : s_(s), progress_(std::move(what), total) {}

  // `done` steps are done. False, with error 50 raised, when the work must stop.
  bool check_point(uint64_t done) {
    progress_.reach(done);
    return !interrupted(s_);
  }
  // The line, for threads that do the work while the caller waits.
  ProgressLine& progress() { return progress_; }

 private:
  Session& s_;
  ProgressLine progress_;
};

}  // namespace gridwork
