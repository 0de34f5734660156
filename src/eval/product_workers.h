#pragma once
// The threads of a matrix product. A product large enough to pay for them
// is split into rectangles of the result, about one per usable processor,
// or, where the threads share B packed once, short bands of whole rows
// that grow shorter towards the end; worker threads take them one after
// another. Each result element is computed by one thread exactly as on a
// single thread, so the result is the same for every number of threads.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "eval/product_tiles.h"
#include "platform/interrupt.h"
#include "platform/progress_line.h"

namespace gridwork {

// What the threads of one product share besides the operands: the earliest
// failed tile. Every element before its first one lies in tiles that began
// before it, which run to their end, so each of those is known sound; tiles
// that begin at or after it are left undone, since the written loop would
// meet the fault before them or within them (see product_order.h).
class ProductControl {
 public:
  // `traps` are the floating-point exceptions that the calling thread traps.
  ProductControl(ProgressLine& progress, int traps) : progress_(progress), traps_(traps) {}

  int traps() const { return traps_; }
  // Asked by every thread before each tile and each depth block, with the
  // tile's first element: the one place where a product under way is told
  // to leave work undone, after a failure or a Ctrl-C at a terminal.
  bool should_skip(uint64_t first_element) const {
    return first_element >= fault_bound_.load(std::memory_order_relaxed) || interrupt_pending();
  }
  void note_fault(const ResultBlock& tile, uint64_t first_element, ProductFailure failure) {
    std::lock_guard<std::mutex> noting(noting_);
    if (first_element >= earliest_.first_element) return;
    earliest_ = {first_element, tile, failure};
    fault_bound_.store(first_element, std::memory_order_relaxed);
  }
  FaultNote earliest_fault() {
    std::lock_guard<std::mutex> noting(noting_);
    return earliest_;
  }
  // Counts a finished tile on the progress line.
  void tile_done() { progress_.add(1); }

 private:
  ProgressLine& progress_;
  const int traps_;
  std::atomic<uint64_t> fault_bound_{UINT64_MAX};  // earliest_.first_element, read without the lock
  std::mutex noting_;                              // guards earliest_
  FaultNote earliest_;
};

// The threads the product of an m by n and an n by p matrix is worth: one
// below a size threshold, else up to one per processor the process may
// keep busy.
unsigned product_threads(uint32_t m, uint32_t n, uint32_t p);

// Computes the product and gives the failure to report: the first that
// the written loop meets (see product_order.h), whose trap ends the run
// before this returns. With one thread the calling thread computes it
// alone; otherwise worker threads do while the caller waits, and where
// memory runs out for them, the calling thread computes it again alone.
ProductFailure run_product(const ProductOperands& operands, unsigned threads);

}  // namespace gridwork
