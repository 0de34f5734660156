#include "eval/product_order.h"

#include <algorithm>
#include <cassert>
#include <cfenv>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/fp_traps.h"
#include "platform/interrupt.h"

namespace gridwork {

namespace {

// Reads count elements from position on; where the block read fails, one
// by one, so that the first missing element is known. Gives how many were
// read before the first that cannot be. A block that failed though each of
// its elements can be read failed at its first: the read failed, and that
// is the earliest the written loop could have met it.
uint32_t read_up_to_fault(const SharedElements& matrix, uint32_t position, double* out,
                          uint32_t count) {
  if (matrix.read(position, out, count)) return count;
  for (uint32_t e = 0; e < count; ++e) {
    if (!matrix.read(position + e, out + e, 1)) return e;
  }
  return 0;
}

// Element (i, k) alone as written, with the traps enabled: its trapped
// exception ends the run here. A read that fails now is its fault.
ProductFailure replay_element(const ProductOperands& operands, uint32_t i, uint32_t k) {
  // Formed for its trap alone: volatile, so that it is not left out.
  volatile double sum = 0;
  for (uint32_t j = 0; j < operands.n; ++j) {
    double a = 0, b = 0;
    if (!operands.left.read(i * operands.n + j, &a, 1)) return ProductFailure::left_read;
    if (!operands.right.read(j * operands.p + k, &b, 1)) return ProductFailure::right_read;
    sum = a * b + sum;
  }
  return ProductFailure::none;
}

// The faults of the elements (i, first_k) .. (i, first_k + width - 1), each
// the first in its own written loop, none where it has none; the sums run
// over j for all of them at once, with the exceptions masked.
void find_row_faults(const ProductOperands& operands, int traps, uint32_t i, uint32_t first_k,
                     uint32_t width, std::vector<ProductFailure>& faults) {
  const uint32_t n = operands.n, p = operands.p;
  faults.assign(width, ProductFailure::none);
  std::vector<double> sums(width, 0.0), next(width), b(width),
      a(std::min(n, blocking.read_elements));
  TrapsMasked masked;
  for (uint32_t first_j = 0; first_j < n; first_j += static_cast<uint32_t>(a.size())) {
    const auto depth = std::min(static_cast<uint32_t>(a.size()), n - first_j);
    const uint32_t readable = read_up_to_fault(operands.left, i * n + first_j, a.data(), depth);
    for (uint32_t j = first_j; j < first_j + readable; ++j) {
      const uint32_t got = read_up_to_fault(operands.right, j * p + first_k, b.data(), width);
      if (got < width) {
        // The first missing element, then one by one past it: others may be
        // there.
        for (uint32_t k = got; k < width; ++k) {
          if (faults[k] != ProductFailure::none) continue;
          if (k == got || !operands.right.read(j * p + first_k + k, &b[k], 1))
            faults[k] = ProductFailure::right_read;
        }
      }
      const double a_j = a[j - first_j];
      std::feclearexcept(traps);
      for (uint32_t k = 0; k < width; ++k) next[k] = a_j * b[k] + sums[k];
      if (std::fetestexcept(traps) != 0) {
        for (uint32_t k = 0; k < width; ++k) {
          if (faults[k] != ProductFailure::none) continue;
          // Stored before the flags are asked, so that it is formed by then.
          std::feclearexcept(traps);
          next[k] = a_j * b[k] + sums[k];
          if (std::fetestexcept(traps) != 0) faults[k] = ProductFailure::trap;
        }
      }
      sums.swap(next);
    }
    if (readable < depth) {
      for (ProductFailure& fault : faults) {
        if (fault == ProductFailure::none) fault = ProductFailure::left_read;
      }
      return;
    }
  }
}

}  // namespace

ProductFailure first_fault_in_order(const ProductOperands& operands, const FaultNote& earliest,
                                    int traps) {
  const uint32_t p = operands.p;
  const auto first_row = static_cast<uint32_t>(earliest.first_element / p);
  const uint32_t end_row = earliest.tile.first_row + earliest.tile.rows;
  const uint32_t widest = std::min(p, blocking.read_elements);
  std::vector<ProductFailure> faults;
  // The first element met whose sum traps, while a tile's failure of
  // another kind is still to be met again.
  std::optional<std::pair<uint32_t, uint32_t>> trapped;
  for (uint32_t i = first_row; i < end_row; ++i) {
    if (interrupt_pending()) return ProductFailure::none;
    const uint32_t start = i == first_row ? static_cast<uint32_t>(earliest.first_element % p) : 0;
    for (uint32_t first_k = start; first_k < p; first_k += widest) {
      const uint32_t width = std::min(widest, p - first_k);
      find_row_faults(operands, traps, i, first_k, width, faults);
      for (uint32_t k = 0; k < width; ++k) {
        const ProductFailure failure = faults[k];
        if (failure == ProductFailure::none || (failure == ProductFailure::trap && trapped))
          continue;
        if (failure == ProductFailure::trap) trapped = {i, first_k + k};
        if (failure != ProductFailure::trap && !trapped) return failure;
        if (failure != ProductFailure::trap || earliest.failure == ProductFailure::trap) {
          const ProductFailure replayed = replay_element(operands, trapped->first, trapped->second);
          if (replayed != ProductFailure::none) return replayed;
        }
      }
    }
  }
  // The tile's failure did not come again: a write, memory, or a read that
  // succeeds now. Where it fell among the tile's elements is unknown, so it
  // is reported rather than a trap met meanwhile; the run goes on.
  // A trapped exception is always met again where the tile met it.
  assert(earliest.failure != ProductFailure::trap);
  return earliest.failure;
}

}  // namespace gridwork
