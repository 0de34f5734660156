#include "eval/element_threads.h"

#include <algorithm>
#include <atomic>

#include "platform/fp_traps.h"
#include "platform/interrupt.h"
#include "platform/worker_pool.h"

namespace gridwork {

namespace {

// The size from which a pass gains from threads, measured with
// bench/run_element_statements.sh: below it, waking the workers costs
// more than they save.
constexpr uint32_t measured_least_elements = uint32_t{1} << 16;

uint32_t least_elements = measured_least_elements;
unsigned forced_threads = 0;

}  // namespace

unsigned element_threads(uint32_t elements) {
  if (elements < least_elements) return 1;
  const uint32_t blocks = (elements - 1) / block_elements + 1;
  const unsigned threads = forced_threads != 0 ? forced_threads : worker_cpus();
  return std::min<unsigned>(threads, blocks);
}

void set_element_threading(uint32_t least, unsigned threads) {
  least_elements = threads == 0 ? measured_least_elements : least;
  forced_threads = threads;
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

void RangeControl::blocks_done(uint32_t elements) {
  const uint64_t done = done_ += elements;
  // A line that finds no memory for its text is not drawn.
  try {
    progress_.reach(done);
  } catch (const std::bad_alloc&) {
  }
}

void run_ranges(uint32_t n, unsigned threads,
                const std::function<void(uint32_t first, uint32_t end)>& range) {
  const uint32_t blocks = (n - 1) / block_elements + 1;
  const uint32_t range_blocks = (blocks - 1) / threads + 1;
  const uint64_t range_elements = uint64_t{range_blocks} * block_elements;
  std::atomic<uint32_t> next{0};
  auto take_ranges = [&] {
    TrapsMasked masked;
    for (uint64_t first = range_elements * next++; first < n; first = range_elements * next++) {
      std::feclearexcept(trapped_flags);
      range(static_cast<uint32_t>(first),
            static_cast<uint32_t>(std::min<uint64_t>(n, first + range_elements)));
    }
  };
  // Without threads the calling one does the work.
  if (run_on_workers(threads, take_ranges) == 0) take_ranges();
}

}  // namespace gridwork
