#pragma once
// The threads of a whole-array pass. A pass over an array large enough to
// pay for them is cut into contiguous ranges of whole blocks, one for each
// thread, which the worker pool computes with the traps masked and
// nothing reported. A range stops at its first block that would report,
// raises a trapped flag, or fails a read, a write or its memory; the
// calling thread then does the pass its own way from the earliest such
// block on, in order. Every block before that one went through without a
// report, a flag or a fault, so the reports, the trap, the error and the
// result are the ones a single thread gives.
#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "eval/block_loop.h"
#include "eval/work_meter.h"
#include "storage/element_storage.h"

namespace gridwork {

struct Session;

// The exceptions whose flag makes a block one for the calling thread.
inline constexpr int trapped_flags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// The threads a pass over `elements` elements is worth: one below the
// threshold, else one per usable processor, at most one per block.
unsigned element_threads(uint32_t elements);

// For tests: from `least_elements` elements on, passes take `threads`
// threads (at most one per block); threads 0 goes back to the measured
// threshold and the usable processors.
void set_element_threading(uint32_t least_elements, unsigned threads);

// What the ranges of one pass share: the earliest block at which one
// stopped, and the progress of all of them.
class RangeControl {
 public:
  RangeControl(ProgressLine& progress, bool interruptible)
      : progress_(progress), interruptible_(interruptible) {}

  // Asked before each block: a block at or after a stop is the calling
  // thread's to do, and a Ctrl-C stops a pass on file.
  bool should_skip(uint32_t position) const;
  // Notes that the calling thread is to take over at `position`; false,
  // which ends the range's walk.
  bool stop_at(uint32_t position);
  void blocks_done(uint32_t elements);
  uint32_t first_stop() const { return first_stop_.load(std::memory_order_relaxed); }

 private:
  ProgressLine& progress_;
  const bool interruptible_;
  std::atomic<uint64_t> done_{0};
  std::atomic<uint32_t> first_stop_{UINT32_MAX};
};

// Runs range(first, end) on `threads` worker threads for contiguous ranges
// of whole blocks that together make 0 .. n-1, each with the traps masked
// and the flags clear at its start.
void run_ranges(uint32_t n, unsigned threads,
                const std::function<void(uint32_t first, uint32_t end)>& range);

// The worker's part of a pass whose result block is computed from the
// blocks of its inputs at the same positions. make_kernel() gives each
// thread its own kernel: kernel.input(k) is where the block of input k is
// read to, kernel.compute(count) gives the result block, or nullptr when
// an element would report. Gives where the calling thread is to go on
// (n when the threads did it all), or UINT32_MAX after a Ctrl-C, with
// error 50 raised.
template <class MakeKernel>
uint32_t run_on_threads(Session& s, WorkMeter& meter, unsigned threads,
                        const std::vector<SharedElements>& inputs, const SharedElements& result,
                        uint32_t n, bool interruptible, MakeKernel make_kernel) {
  RangeControl control(meter.progress(), interruptible);
  run_ranges(n, threads, [&](uint32_t first, uint32_t end) {
    try {
      auto kernel = make_kernel();
      for_each_block(
          first, end, [&](uint32_t position) { return !control.should_skip(position); },
          [&](uint32_t position, uint32_t count) {
            for (size_t k = 0; k < inputs.size(); ++k)
              if (!inputs[k].read(position, kernel.input(k), count))
                return control.stop_at(position);
            const double* block = kernel.compute(count);
            if (block == nullptr || std::fetestexcept(trapped_flags) != 0 ||
                !result.write(position, block, count))
              return control.stop_at(position);
            control.blocks_done(count);
            return true;
          });
    } catch (const std::bad_alloc&) {
      control.stop_at(first);
    }
  });
  if (interruptible && interrupted(s)) return UINT32_MAX;
  return std::min(control.first_stop(), n);
}

}  // namespace gridwork
