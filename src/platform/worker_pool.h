#pragma once
// The process's worker threads, kept waiting from one task to the next:
// starting a thread for each processor and giving it fresh pages takes as
// long as a whole 300 by 300 product. Tasks come from one thread, the
// program's, and each runs on as many threads as it asks for while the
// caller waits.
#include <functional>

namespace gridwork {

// Runs `task` on `count` threads of the pool at once and waits for them;
// gives how many ran it, fewer when the system refused threads (0: the
// caller is to do the work itself).
unsigned run_on_workers(unsigned count, const std::function<void()>& task);

// The threads the pool holds: a round of that many reaches each of them
// once; a round of fewer reaches any of them.
unsigned worker_threads();

// The processors the process may keep busy, read from the system's files
// once: work in a pinned or limited run is worth as many threads as the
// first was.
unsigned worker_cpus();

}  // namespace gridwork
