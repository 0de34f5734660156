#pragma once
// The threads of a whole-array pass. A pass over an array large enough to
// pay for them is cut into contiguous ranges of whole blocks, which the
// threads of the worker pool take in turn and compute with the traps
// masked and nothing reported. A range stops at its first block that would
// report, raises a trapped flag, or fails a read, a write or its memory;
// the calling thread then does the pass its own way from the earliest such
// block on, in order. Every block before that one went through without a
// report, a flag or a fault, so the reports, the trap, the error and the
// result are the ones a single thread gives.
#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

#include "eval/block_loop.h"
#include "eval/work_meter.h"
#include "platform/fp_traps.h"
#include "storage/element_storage.h"
#include "storage/overflow_file.h"

namespace gridwork {

struct Session;

// What the elements of a pass cost: the arithmetic operators alone cost
// less than moving the elements, the functions many times more.
enum class ElementCost { arithmetic, functions };

// The threads a pass over `elements` elements is worth: one below a
// threshold, else one for each of a number of elements, at most one per
// usable processor.
unsigned element_threads(uint32_t elements, ElementCost cost);

// For tests: from `least_elements` elements on, passes take `threads`
// threads (at most one per block) whatever they cost; threads 0 goes back
// to the measured sharing.
void set_element_threading(uint32_t least_elements, unsigned threads);

// A move of the threads that failed: the calling thread is to meet it at
// the same block, as if it failed there again. A fault that a thread met
// once may not come again, as a fault the tests inject once.
enum class MoveFault { none, read, write };

// What the threads leave the calling thread: where it takes over, the
// first failed move, and whether a Ctrl-C stopped the pass.
struct ThreadsPart {
  uint32_t first = 0;        // the first element the calling thread computes
  bool interrupted = false;  // error 50 raised
  MoveFault fault = MoveFault::none;
  uint32_t fault_position = 0;  // the first element not read, or not written
  size_t fault_input = 0;       // the input whose read failed
  // Where the calling thread's walk ends: at the block whose write failed.
  uint32_t end(uint32_t n) const { return fault == MoveFault::write ? fault_position : n; }
};

// What the ranges of one pass share: the earliest block at which one
// stopped, the earliest failed move, and the progress of all of them.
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
  void blocks_done(uint32_t elements) { progress_.add(elements); }
  // Notes a failed move at the block of `position`, kept when it is the
  // earliest; false, which ends the range's walk.
  bool note_fault(MoveFault fault, uint32_t position, size_t input = 0);
  ThreadsPart part(uint32_t n);

 private:
  ProgressLine& progress_;
  const bool interruptible_;
  std::mutex noting_;  // guards fault_
  ThreadsPart fault_;
  std::atomic<uint32_t> first_stop_{UINT32_MAX};
};

// The ranges of one pass, taken in turn by its threads.
class RangeCursor {
 public:
  // Ranges of at most range_elements elements.
  RangeCursor(uint32_t n, uint32_t range_elements) : n_(n), range_elements_(range_elements) {}
  // The next range not yet taken; false when none is left.
  bool next(uint32_t& first, uint32_t& end) {
    const uint64_t start = uint64_t{range_elements_} * next_++;
    if (start >= n_) return false;
    first = static_cast<uint32_t>(start);
    end = static_cast<uint32_t>(std::min<uint64_t>(n_, start + range_elements_));
    return true;
  }
  uint32_t range_elements() const { return range_elements_; }

 private:
  const uint32_t n_;
  const uint32_t range_elements_;
  std::atomic<uint32_t> next_{0};
};

// Runs work(ranges) on `threads` worker threads, with the traps masked, for
// contiguous ranges of whole blocks that together make 0 .. n-1: ranges of
// a few blocks, so that a thread that the system keeps waiting holds up no
// share of the pass fixed in advance.
void run_ranges(uint32_t n, unsigned threads, const std::function<void(RangeCursor&)>& work);

// Room for the blocks of a thread's part of a pass, kept by the thread for
// its next passes: fresh pages for every pass, and the one malloc arena
// that all threads share, cost more than the arithmetic of a range. Rooms
// are handed out in turn and given back when this ends, so that the one
// made last is to end first.
class ThreadBlocks {
 public:
  ThreadBlocks();
  ThreadBlocks(const ThreadBlocks&) = delete;
  ThreadBlocks& operator=(const ThreadBlocks&) = delete;
  ~ThreadBlocks();

  // Room for `elements` elements while this lives, not set to any value;
  // throws std::bad_alloc.
  double* take(uint32_t elements);

 private:
  size_t first_;  // the first of the thread's rooms that this holds
  size_t next_;   // the one it takes next
};

// A range's result blocks, gathered into one write: the file system makes
// the writes to one file wait for each other, so that fewer and longer
// ones keep more threads at work.
class StagedResult {
 public:
  StagedResult(const SharedElements& result, uint32_t elements)
      : result_(result), stage_(room_.take(elements)) {}

  void start_at(uint32_t first) {
    start_ = first;
    staged_ = 0;
  }
  // The block of the elements from start() + staged on.
  void add(const double* block, uint32_t count) {
    std::copy_n(block, count, stage_ + staged_);
    staged_ += count;
  }
  // Writes what is gathered; false when the write failed.
  bool write() {
    if (staged_ > 0 && !result_.write(start_, stage_, staged_)) return false;
    start_ += staged_;
    staged_ = 0;
    return true;
  }
  // The first element not yet written.
  uint32_t start() const { return start_; }

 private:
  const SharedElements& result_;
  uint32_t start_ = 0;
  uint32_t staged_ = 0;  // elements gathered
  ThreadBlocks room_;
  double* stage_;
};

// The first element of a block that failed to be read that can not be
// read on its own: where a file cut short ends. The block's first when
// each can, as after a failure that does not come again.
inline uint32_t first_unreadable(const SharedElements& input, uint32_t position, uint32_t count) {
  double element = 0.0;
  for (uint32_t p = position; p < position + count; ++p)
    if (!input.read(p, &element, 1)) return p;
  return position;
}

// The worker's part of a pass whose result block is computed from the
// blocks of its inputs at the same positions. make_kernel() gives each
// thread its own kernel: kernel.input(k) is where the block of input k is
// read to, kernel.compute(count) gives the result block, or nullptr when
// an element would report.
template <class MakeKernel>
ThreadsPart run_on_threads(Session& s, WorkMeter& meter, unsigned threads,
                           const std::vector<SharedElements>& inputs, const SharedElements& result,
                           uint32_t n, bool interruptible, MakeKernel make_kernel) {
  RangeControl control(meter.progress(), interruptible);
  run_ranges(n, threads, [&](RangeCursor& ranges) {
    try {
      auto kernel = make_kernel();
      StagedResult staged(result, ranges.range_elements());
      const auto compute = [&](uint32_t position, uint32_t count) {
        for (size_t k = 0; k < inputs.size(); ++k)
          if (!inputs[k].read(position, kernel.input(k), count))
            return control.note_fault(MoveFault::read, first_unreadable(inputs[k], position, count),
                                      k);
        const double* block = kernel.compute(count);
        if (block == nullptr || std::fetestexcept(trapped_exceptions) != 0) return false;
        staged.add(block, count);
        control.blocks_done(count);
        return true;
      };
      const auto check_point = [&](uint32_t position) { return !control.should_skip(position); };
      for (uint32_t first = 0, end = 0; ranges.next(first, end);) {
        std::feclearexcept(trapped_exceptions);
        staged.start_at(first);
        const bool walked = for_each_block(first, end, check_point, compute);
        // The blocks before a stop are sound: written, they save the
        // calling thread their work.
        const bool written = staged.write();
        if (!written) control.note_fault(MoveFault::write, staged.start());
        if (!written || !walked) control.stop_at(staged.start());
      }
    } catch (const std::bad_alloc&) {
      // Ranges this thread took may be undone: the calling thread does the
      // whole pass.
      control.stop_at(0);
    }
  });
  ThreadsPart part = control.part(n);
  part.interrupted = interruptible && interrupted(s);
  return part;
}

// The calling thread's walk after the threads, from part.first on: the
// failed read of the threads comes again at its element (reads of that
// input, input_of(part.fault_input), fail from there while `read_failure`
// lives), and their failed write ends the walk at its block with the write
// error.
template <class InputOf, class CheckPoint, class Step>
bool walk_after_threads(const ThreadsPart& part, uint32_t n, RecurringReadFailure& read_failure,
                        InputOf input_of, ElementHandle& result, CheckPoint check_point,
                        Step step) {
  if (part.fault == MoveFault::read) {
    // A failure already kept for the file comes again by itself.
    ArrayRecord& failed = input_of(part.fault_input).record();
    if (failed.overflow_file->reads_fail_from() == UINT32_MAX)
      read_failure.keep(failed, part.fault_position);
  }
  const uint32_t end = part.end(n);
  if (!for_each_block(part.first, end, check_point, step)) return false;
  if (end == n) return true;
  result.fail(AccessMode::write);
  return false;
}

}  // namespace gridwork
