#pragma once
// A thread for work that keeps its data on the heap: its stack is a small
// fraction of the system's default, so that many of them fit a process
// whose address space is limited (ulimit -v). std::thread cannot choose
// the size of the stack.
#include <pthread.h>

#include <functional>
#include <memory>

namespace gridwork {

class WorkerThread {
 public:
  // Starts `work` on a new thread; throws std::system_error when the system
  // refuses one, or std::bad_alloc.
  explicit WorkerThread(std::function<void()> work);
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  // Waits for the work to end.
  ~WorkerThread();

 private:
  std::unique_ptr<std::function<void()>> work_;  // read by the thread until it ends
  pthread_t thread_;
};

// Keeps the threads of the process to one malloc arena: each arena of its
// own reserves 64 MiB of address space, more than a thread's work needs.
// Called before the first thread starts.
void share_one_malloc_arena();

}  // namespace gridwork
