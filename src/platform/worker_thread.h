#pragma once
// A thread for work that keeps its data on the heap: its stack is a small
// fraction of the system's default, so that many of them fit a process
// whose address space is limited (ulimit -v). std::thread cannot choose
// the size of the stack.
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace gridwork {

// Room for the deepest call of a worker, a file read under a sanitizer's
// instrumentation, many times over.
inline constexpr size_t worker_stack_bytes = size_t{256} << 10;

// Stacks for a number of threads in one mapping, a guard page below each,
// made before any of them starts: making a thread then changes no mapping
// of the process, so it waits for no page fault of the threads already at
// work, and they do not wait for it.
class ThreadStacks {
 public:
  // Room for `count` stacks; none when the system refuses the mapping.
  explicit ThreadStacks(size_t count);
  ThreadStacks(const ThreadStacks&) = delete;
  ThreadStacks& operator=(const ThreadStacks&) = delete;
  // Only once no thread runs on a stack of these.
  ~ThreadStacks();

  // The lowest address of a stack not yet given; nullptr when none is left.
  void* take();

 private:
  char* mapping_ = nullptr;  // the guards and stacks, one after the other
  size_t slots_ = 0;         // stacks in the mapping
  size_t given_ = 0;         // stacks taken
  size_t guard_bytes_ = 0;   // a page
};

class WorkerThread {
 public:
  // Starts `work` on a new thread, on `stack` (from ThreadStacks::take) or,
  // when that is nullptr, on one the system makes for it; throws
  // std::system_error when the system refuses one, or std::bad_alloc.
  WorkerThread(std::function<void()> work, void* stack);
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
