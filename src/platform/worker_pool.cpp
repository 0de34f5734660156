#include "platform/worker_pool.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "platform/cpu_count.h"
#include "platform/end_signals.h"
#include "platform/worker_thread.h"

namespace gridwork {

namespace {

// A round's number and the places it still has, in one word, so that a
// thread takes a place of the round it saw or none: a thread that woke
// late never takes one of the next round for this one.
class RoundState {
 public:
  static uint64_t make(uint32_t round, uint32_t places) { return uint64_t{round} << 32 | places; }
  static uint32_t round(uint64_t state) { return static_cast<uint32_t>(state >> 32); }
  static uint32_t places(uint64_t state) { return static_cast<uint32_t>(state); }
};

class WorkerPool {
 public:
  WorkerPool() { share_one_malloc_arena(); }

  unsigned run(unsigned count, const std::function<void()>& task) {
    task_ = &task;
    running_.store(count, std::memory_order_relaxed);
    const uint32_t round = RoundState::round(state_.load(std::memory_order_relaxed)) + 1;
    // The threads waiting take their places at once, none waiting for
    // another to pass a lock.
    state_.store(RoundState::make(round, count), std::memory_order_release);
    state_.notify_all();
    // Threads still missing are made while the round runs, each taking a
    // place as soon as it starts: the ones made first are at work while
    // the system makes the others, instead of all waiting for the last.
    const size_t made = add_threads(count, round);
    if (made < count) {
      // The places no thread will take.
      const auto missing = count - static_cast<unsigned>(made);
      state_.fetch_sub(missing, std::memory_order_relaxed);
      running_.fetch_sub(missing, std::memory_order_acq_rel);
    }
    for (unsigned left; (left = running_.load(std::memory_order_acquire)) != 0;)
      running_.wait(left, std::memory_order_acquire);
    task_ = nullptr;
    return std::min<unsigned>(count, static_cast<unsigned>(made));
  }

  // Asked by the program's thread, the only one that changes threads_.
  unsigned size() const { return static_cast<unsigned>(threads_.size()); }

 private:
  // Makes threads up to `count` unless the system refuses one, each to
  // take part from `round` on; gives how many there are.
  size_t add_threads(unsigned count, uint32_t round) {
    // The pool's threads take no signal from outside: the program's own
    // thread does, so that a Ctrl-C wakes the prompt that waits for it
    // and the cleanup handler never sees the registry of files
    // half-changed. A new thread starts with the mask of its maker.
    EndSignalsHeld held;
    // The stacks of the threads still missing, in one mapping made before
    // any of them starts; without memory for it each has its own.
    ThreadStacks* stacks = nullptr;
    if (threads_.size() < count) {
      try {
        stacks_.push_back(std::make_unique<ThreadStacks>(count - threads_.size()));
        stacks = stacks_.back().get();
      } catch (const std::bad_alloc&) {
      }
    }
    while (threads_.size() < count) {
      try {
        // Room first: a thread that starts must not be ended for want of
        // a place to keep it, since it serves until the process ends.
        threads_.reserve(threads_.size() + 1);
        void* stack = stacks != nullptr ? stacks->take() : nullptr;
        threads_.push_back(
            std::make_unique<WorkerThread>([this, round] { serve(round - 1); }, stack));
      } catch (const std::system_error&) {
        break;
      } catch (const std::bad_alloc&) {
        break;
      }
    }
    return threads_.size();
  }

  // Takes part in each round after `served` while the round has places.
  void serve(uint32_t served) {
    for (;;) {
      uint64_t state = state_.load(std::memory_order_acquire);
      while (RoundState::round(state) == served) {
        state_.wait(state, std::memory_order_acquire);
        state = state_.load(std::memory_order_acquire);
      }
      served = RoundState::round(state);
      while (RoundState::round(state) == served && RoundState::places(state) > 0) {
        if (state_.compare_exchange_weak(state, state - 1, std::memory_order_acquire)) {
          (*task_)();
          if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) running_.notify_one();
          break;
        }
      }
    }
  }

  std::atomic<uint64_t> state_{0};                      // the round under way, as RoundState
  std::atomic<unsigned> running_{0};                    // threads of the round not yet done
  const std::function<void()>* task_ = nullptr;         // the round's task, set before it starts
  std::vector<std::unique_ptr<ThreadStacks>> stacks_;   // of the threads, outliving them
  std::vector<std::unique_ptr<WorkerThread>> threads_;  // changed by the program's thread only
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
