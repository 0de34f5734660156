#include "platform/worker_pool.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "platform/cpu_count.h"
#include "platform/end_signals.h"
#include "platform/worker_thread.h"

namespace gridwork {

namespace {

class WorkerPool {
 public:
  WorkerPool() { share_one_malloc_arena(); }

  unsigned run(unsigned count, const std::function<void()>& task) {
    std::unique_lock<std::mutex> lock(mutex_);
    {
      // The pool's threads take no signal from outside: the program's own
      // thread does, so that a Ctrl-C wakes the prompt that waits for it
      // and the cleanup handler never sees the registry of files
      // half-changed. A new thread starts with the mask of its maker.
      EndSignalsHeld held;
      while (threads_.size() < count) {
        try {
          // Room first: a thread that starts must not be ended for want of
          // a place to keep it, since it serves until the process ends.
          threads_.reserve(threads_.size() + 1);
          threads_.push_back(
              std::make_unique<WorkerThread>([this, round = round_] { serve(round); }));
        } catch (const std::system_error&) {
          break;
        } catch (const std::bad_alloc&) {
          break;
        }
      }
    }
    count = std::min<unsigned>(count, static_cast<unsigned>(threads_.size()));
    task_ = &task;
    places_ = count;
    running_ = count;
    ++round_;
    work_ready_.notify_all();
    work_done_.wait(lock, [&] { return running_ == 0; });
    task_ = nullptr;
    return count;
  }

  unsigned size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<unsigned>(threads_.size());
  }

 private:
  // Takes part in each round after `served` while the round has places.
  void serve(uint64_t served) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_ready_.wait(lock, [&] { return round_ != served && places_ > 0; });
      served = round_;
      --places_;
      const std::function<void()>& task = *task_;
      lock.unlock();
      task();
      lock.lock();
      if (--running_ == 0) work_done_.notify_one();
    }
  }

  std::mutex mutex_;  // guards everything below
  std::condition_variable work_ready_, work_done_;
  std::vector<std::unique_ptr<WorkerThread>> threads_;
  const std::function<void()>* task_ = nullptr;  // the round's task
  uint64_t round_ = 0;                           // rounds started
  unsigned places_ = 0;                          // threads the round still wants
  unsigned running_ = 0;                         // threads of the round not yet done
};

// The pool is never destroyed: at the end of the process its threads wait
// with nothing to free. A forked child has a copy of the pool but none of
// its threads; it makes a pool of its own.
WorkerPool& worker_pool() {
  static WorkerPool* pool = nullptr;
  static pid_t owner = 0;
  if (pool == nullptr || owner != ::getpid()) {
    pool = new WorkerPool;
    owner = ::getpid();
  }
  return *pool;
}

}  // namespace

unsigned run_on_workers(unsigned count, const std::function<void()>& task) {
  return worker_pool().run(count, task);
}

unsigned worker_threads() { return worker_pool().size(); }

unsigned worker_cpus() {
  static const unsigned cpus = usable_cpus();
  return cpus;
}

}  // namespace gridwork
