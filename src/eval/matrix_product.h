#pragma once
// The * operator: scaling by a single value, or the matrix product.
#include "eval/product_kernel.h"
#include "storage/array_record.h"

namespace gridwork {

struct Session;

// How a product is computed. Every choice gives the same bits; tests and
// benchmarks make one to compare them.
struct ProductOptions {
  unsigned threads = 0;  // 0: as many as the size of the product is worth
  // The widest wanted; a processor without it runs the widest narrower one.
  VectorWidth width = VectorWidth::avx512;
};

ArrayRecord* multiply_arrays(Session& s, ArrayRecord& left, ArrayRecord& right);
ArrayRecord* matrix_product(Session& s, ArrayRecord& left, ArrayRecord& right,
                            const ProductOptions& options = {});

}  // namespace gridwork
