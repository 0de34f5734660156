#include "eval/element_threads.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/fp_traps.h"
#include "platform/interrupt.h"
#include "platform/worker_pool.h"

namespace gridwork {

namespace {

// The longest range a thread takes at once, in blocks.
constexpr uint32_t most_range_blocks = 8;
constexpr uint32_t ranges_per_thread = 4;

// Measured with bench/run_element_threads.sh: below the thresholds, waking
// the threads and the writes that wait for each other on one file cost
// more than the threads save; above them, one thread for each share of
// elements pays. A pass of arithmetic alone is bound by those writes until
// the arrays are large; a pass of functions, with a round of threads that
// start without a lock, pays from a few blocks on, a block a thread.
struct Sharing {
  uint32_t least_elements;
  uint32_t elements_per_thread;
};
constexpr Sharing measured_arithmetic{uint32_t{1} << 19, uint32_t{1} << 18};
constexpr Sharing measured_functions{uint32_t{1} << 16, uint32_t{1} << 13};

// A room for blocks, its elements not set: what a pass puts there it
// writes first.
struct Room {
  std::unique_ptr<double[]> elements;
  uint32_t size = 0;
};

// A thread's rooms for blocks: held ones first, then the free ones.
struct Rooms {
  std::vector<Room> rooms;
  size_t held = 0;
};
thread_local Rooms thread_rooms;

uint32_t forced_least_elements = 0;
unsigned forced_threads = 0;  // none: the measured sharing

}  // namespace

unsigned element_threads(uint32_t elements, ElementCost cost) {
  if (forced_threads != 0) {
    if (elements < forced_least_elements) return 1;
    return std::min(forced_threads, (elements - 1) / block_elements + 1);
  }
  const Sharing& sharing =
      cost == ElementCost::arithmetic ? measured_arithmetic : measured_functions;
  if (elements < sharing.least_elements) return 1;
  return std::min(worker_cpus(), elements / sharing.elements_per_thread);
}

void set_element_threading(uint32_t least, unsigned threads) {
  forced_least_elements = least;
  forced_threads = threads;
}

ThreadBlocks::ThreadBlocks() : first_(thread_rooms.held), next_(first_) {}

ThreadBlocks::~ThreadBlocks() { thread_rooms.held = first_; }

double* ThreadBlocks::take(uint32_t elements) {
  std::vector<Room>& rooms = thread_rooms.rooms;
  if (next_ == rooms.size()) rooms.emplace_back();
  Room& room = rooms[next_];
  if (room.size < elements) {
    room = Room{};  // the smaller room goes before the larger is made
    room.elements.reset(new double[elements]);
    room.size = elements;
  }
  thread_rooms.held = ++next_;
  return room.elements.get();
}

bool RangeControl::should_skip(uint32_t position) const {
  return position >= first_stop_.load(std::memory_order_relaxed) ||
         (interruptible_ && interrupt_pending());
}

bool RangeControl::stop_at(uint32_t position) {
  uint32_t stop = first_stop_.load(std::memory_order_relaxed);
  while (position < stop && !first_stop_.compare_exchange_weak(stop, position)) {
  }
  return false;
}

bool RangeControl::note_fault(MoveFault fault, uint32_t position, size_t input) {
  std::lock_guard<std::mutex> noting(noting_);
  if (fault_.fault == MoveFault::none || position < fault_.fault_position) {
    fault_.fault = fault;
    fault_.fault_position = position;
    fault_.fault_input = input;
  }
  return false;
}

ThreadsPart RangeControl::part(uint32_t n) {
  std::lock_guard<std::mutex> noting(noting_);
  ThreadsPart part = fault_;
  part.first = std::min(first_stop_.load(std::memory_order_relaxed), n);
  return part;
}

void run_ranges(uint32_t n, unsigned threads, const std::function<void(RangeCursor&)>& work) {
  const uint32_t blocks = (n - 1) / block_elements + 1;
  // Several ranges a thread, so that the last round leaves few threads
  // waiting: a pass of 123 blocks in ranges of 8 on 15 threads is two
  // ranges long for one of them.
  const uint32_t range_blocks =
      std::clamp(blocks / (threads * ranges_per_thread), uint32_t{1}, most_range_blocks);
  RangeCursor ranges(n, range_blocks * block_elements);
  auto take_ranges = [&] {
    TrapsMasked masked;
    work(ranges);
  };
  // Without threads the calling one does the work.
  if (run_on_workers(threads, take_ranges) == 0) take_ranges();
}

}  // namespace gridwork
