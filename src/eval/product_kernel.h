#pragma once
// The arithmetic of the matrix product on blocks in memory. A depth block
// of the left operand is packed into micro-panels of a few rows, a depth
// block of the right one into slivers of a few columns, in the order the
// micro-kernel reads them; the kernel keeps a micro-panel's sums against a
// sliver in registers over the whole depth. Every sum is still formed as
// sum = a * b + sum, one j after another in ascending order: the lanes of a
// vector hold different result elements, never parts of one sum.
#include <cstddef>
#include <cstdint>

#include "eval/product_blocking.h"
#include "platform/vector_width.h"

namespace gridwork {

// The register block of a path (see product_blocking.h).
RegisterBlock register_block(VectorWidth width);

// Puts row `row` (of `rows`) of a depth block of the left operand, `depth`
// elements, into its place in `packed` (rows x depth elements).
void pack_left_row(const RegisterBlock& block, const double* elements, uint32_t row,
                   uint32_t rows, uint32_t depth, double* packed);
// Puts row `row` (of `depth`) of a depth block of the right operand,
// `columns` elements, into its place in `packed` (depth x columns elements).
void pack_right_row(const RegisterBlock& block, const double* elements, uint32_t row,
                    uint32_t depth, uint32_t columns, double* packed);

// sums(i, k) = left(i, j) * right(j, k) + sums(i, k) for j from 0 to depth-1
// in turn, for the packed depth blocks of `rows` rows and `columns` columns;
// sums(i, k) is sums[i * sums_stride + k]. Unless `accumulate`, the sums
// start at 0 in the registers and what `sums` held is never read, so a
// tile's first depth block needs no cleared memory.
void multiply_packed(VectorWidth width, const double* left, const double* right, uint32_t rows,
                     uint32_t columns, uint32_t depth, double* sums, size_t sums_stride,
                     bool accumulate);

}  // namespace gridwork
