/*
 * Decides whether the right operand is packed once for all threads, and packs it. Threads claim
 * depth blocks from a shared counter and write each into its own stretch of one buffer. Two flags
 * gather their failures, judged once packing is over.
 */
#include "eval/product_shared_right.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>

#include "eval/product_workers.h"
#include "platform/interrupt.h"
#include "platform/worker_pool.h"

namespace gridwork {

bool right_worth_sharing(const ProductOperands& operands, unsigned threads) {
  return threads >= blocking.shared_right_threads && operands.p <= blocking.widest_whole_rows &&
         size_t{operands.n} * operands.p <= blocking.shared_right_elements;
}

const double* share_right(const ProductOperands& operands, uint32_t depth, unsigned threads,
                          const ResultBlock& first_tile, ProductControl& control,
                          std::unique_ptr<double[]>& packed) {
  const uint32_t n = operands.n, p = operands.p;
  try {
    packed.reset(new double[size_t{n} * p]);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Rounded up to count a shorter last block: n = 1000 and depth = 256 give 4 blocks, the last of
  // 232 rows.
  const uint32_t blocks = (n + depth - 1) / depth;
  std::atomic<uint32_t> next{0};
  std::atomic<bool> failed_read{false}, out_of_memory{false};
  auto pack_blocks = [&] {
    try {
      TileWorker worker(operands, nullptr);
      for (uint32_t b = next++; b < blocks && !failed_read && !interrupt_pending(); b = next++) {
        const uint32_t first_j = b * depth;
        if (!worker.pack_right(0, p, first_j, std::min(depth, n - first_j),
                               packed.get() + size_t{first_j} * p))
          failed_read = true;
      }
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
  };
  const auto wanted = std::min(threads, blocks);
  if (wanted <= 1 || run_on_workers(wanted, pack_blocks) == 0) pack_blocks();
  // Tested before failed_read, so that running out of memory drops the buffer and notes no fault.
  if (out_of_memory) {
    packed.reset();
    return nullptr;
  }
  if (failed_read) control.note_fault(first_tile, 0, ProductFailure::right_read);
  // Not null even after a failed read or an interrupt, when blocks may be unfilled.
  return packed.get();
}

}  // namespace gridwork
