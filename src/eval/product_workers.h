#pragma once
// The threads of a matrix product. A product large enough to pay for them
// is split into rectangles of the result, about one per usable processor,
// which worker threads take one after another. Each result element is
// computed by one thread exactly as on a single thread, so the result is
// the same for every number of threads.
#include <cstdint>

#include "eval/product_tiles.h"

namespace gridwork {

// The threads the product of an m by n and an n by p matrix is worth: one
// below a size threshold, else up to one per processor the process may
// keep busy.
unsigned product_threads(uint32_t m, uint32_t n, uint32_t p);

// Computes the product and gives the failure to report: the first that
// the written loop meets (see product_order.h), whose trap ends the run
// before this returns. With one thread the calling thread computes it
// alone; otherwise worker threads do while the caller waits.
ProductFailure run_product(const ProductOperands& operands, unsigned threads);

}  // namespace gridwork
