// One kernel source serves every vector width (see platform/vector_width.h):
// it is inlined into a function built for each. Built with
// -ffp-contract=off, a product and a sum stay two instructions, each
// rounded, exactly as in sum = a * b + sum, at every width.
#include "eval/product_kernel.h"

#include <algorithm>

namespace gridwork {

namespace {

// The sums of a micro-panel of Rows rows against a sliver of Vectors
// vectors, in registers from the first j of the depth block to the last.
template <class Vector, int Rows, int Vectors>
inline __attribute__((always_inline)) void multiply_micro_panel(const double* __restrict left,
                                                                const double* __restrict right,
                                                                double* __restrict sums,
                                                                size_t stride, uint32_t depth,
                                                                bool accumulate) {
  constexpr size_t lanes = lanes_of<Vector>;
  constexpr size_t width = lanes * Vectors;
  Vector sum[Rows][Vectors];
#pragma GCC unroll 16
  for (size_t r = 0; r < size_t{Rows}; ++r) {
#pragma GCC unroll 4
    for (size_t v = 0; v < size_t{Vectors}; ++v) {
      if (accumulate) {
        __builtin_memcpy(&sum[r][v], sums + r * stride + v * lanes, sizeof(Vector));
      } else {
        sum[r][v] = Vector{};
      }
    }
  }
  // Unrolled, the loop's own instructions do not crowd out the arithmetic
  // in the processor's front end.
#pragma GCC unroll 4
  for (uint32_t j = 0; j < depth; ++j, left += Rows, right += width) {
    Vector b[Vectors];
#pragma GCC unroll 4
    for (size_t v = 0; v < size_t{Vectors}; ++v)
      __builtin_memcpy(&b[v], right + v * lanes, sizeof(Vector));
#pragma GCC unroll 16
    for (size_t r = 0; r < size_t{Rows}; ++r) {
      const double a = left[r];
#pragma GCC unroll 4
      for (size_t v = 0; v < size_t{Vectors}; ++v) {
        const Vector product = a * b[v];
        sum[r][v] = product + sum[r][v];
      }
    }
  }
#pragma GCC unroll 16
  for (size_t r = 0; r < size_t{Rows}; ++r)
#pragma GCC unroll 4
    for (size_t v = 0; v < size_t{Vectors}; ++v)
      __builtin_memcpy(sums + r * stride + v * lanes, &sum[r][v], sizeof(Vector));
}

// A micro-panel at the bottom edge has fewer rows than the others; each row
// count has a kernel of its own, so that its sums stay in registers.
template <class Vector, int Vectors, int Rows>
inline __attribute__((always_inline)) void multiply_panel(int rows, const double* left,
                                                          const double* right, double* sums,
                                                          size_t stride, uint32_t depth,
                                                          bool accumulate) {
  if constexpr (Rows > 1) {
    if (rows < Rows) {
      multiply_panel<Vector, Vectors, Rows - 1>(rows, left, right, sums, stride, depth, accumulate);
      return;
    }
  }
  multiply_micro_panel<Vector, Rows, Vectors>(left, right, sums, stride, depth, accumulate);
}

// Every panel of a pass of rows against one sliver of `Vectors` vectors of
// Vector, at column `column`.
template <class Vector, int PanelRows, int Vectors>
inline __attribute__((always_inline)) void multiply_sliver(const double* left, const double* right,
                                                           uint32_t first_row, uint32_t end_row,
                                                           uint32_t column, uint32_t depth,
                                                           double* sums, size_t stride,
                                                           bool accumulate) {
  const double* sliver = right + size_t{column} * depth;
  for (uint32_t row = first_row; row < end_row; row += PanelRows) {
    const int rows = static_cast<int>(std::min<uint32_t>(PanelRows, end_row - row));
    // The next panel's sums are rows far apart in a tile larger than the
    // caches near the core: asked for now, they come while this panel runs.
    if (accumulate && row + PanelRows < end_row) {
      const double* next = sums + (row + PanelRows) * stride + column;
      const size_t next_rows = std::min<uint32_t>(PanelRows, end_row - row - PanelRows);
      for (size_t r = 0; r < next_rows; ++r) {
        __builtin_prefetch(next + r * stride, 1);
        __builtin_prefetch(next + r * stride + lanes_of<Vector> * Vectors - 1, 1);
      }
    }
    multiply_panel<Vector, Vectors, PanelRows>(rows, left + size_t{row} * depth, sliver,
                                               sums + row * stride + column, stride, depth,
                                               accumulate);
  }
}

// The slivers are full ones of `Vectors` vectors, then at the right edge
// one of a single vector and single columns (see sliver_width).
template <class Vector, int PanelRows, int Vectors>
inline __attribute__((always_inline)) void multiply_blocks(const double* left, const double* right,
                                                           uint32_t rows, uint32_t columns,
                                                           uint32_t depth, double* sums,
                                                           size_t stride, bool accumulate) {
  constexpr uint32_t lanes = lanes_of<Vector>;
  constexpr uint32_t width = lanes * Vectors;
  constexpr uint32_t rows_per_pass = blocking.rows_per_pass;
  static_assert(rows_per_pass % PanelRows == 0, "a pass holds whole micro-panels");
  for (uint32_t first = 0; first < rows; first += rows_per_pass) {
    const uint32_t end = std::min(rows, first + rows_per_pass);
    uint32_t column = 0;
    for (; column + width <= columns; column += width)
      multiply_sliver<Vector, PanelRows, Vectors>(left, right, first, end, column, depth, sums,
                                                  stride, accumulate);
    if (column + lanes <= columns) {
      multiply_sliver<Vector, PanelRows, 1>(left, right, first, end, column, depth, sums, stride,
                                            accumulate);
      column += lanes;
    }
    for (; column < columns; ++column)
      multiply_sliver<double, PanelRows, 1>(left, right, first, end, column, depth, sums, stride,
                                            accumulate);
  }
}

static_assert(baseline_block.lanes == lanes_of<TwoLanes> &&
              avx2_block.lanes == lanes_of<FourLanes> &&
              avx512_block.lanes == lanes_of<EightLanes>);
// Vectors a sliver of the block is wide.
constexpr int sliver_vectors(const RegisterBlock& block) {
  return static_cast<int>(block.sliver_columns / block.lanes);
}

void multiply_baseline(const double* left, const double* right, uint32_t rows, uint32_t columns,
                       uint32_t depth, double* sums, size_t stride, bool accumulate) {
  multiply_blocks<TwoLanes, baseline_block.panel_rows, sliver_vectors(baseline_block)>(
      left, right, rows, columns, depth, sums, stride, accumulate);
}

__attribute__((target("avx2"))) void multiply_avx2(const double* left, const double* right,
                                                   uint32_t rows, uint32_t columns, uint32_t depth,
                                                   double* sums, size_t stride, bool accumulate) {
  multiply_blocks<FourLanes, avx2_block.panel_rows, sliver_vectors(avx2_block)>(
      left, right, rows, columns, depth, sums, stride, accumulate);
}

__attribute__((target("avx512f"))) void multiply_avx512(const double* left, const double* right,
                                                      uint32_t rows, uint32_t columns,
                                                      uint32_t depth, double* sums, size_t stride,
                                                      bool accumulate) {
  multiply_blocks<EightLanes, avx512_block.panel_rows, sliver_vectors(avx512_block)>(
      left, right, rows, columns, depth, sums, stride, accumulate);
}

// Width of the sliver that starts at `column`, as multiply_blocks cuts them.
uint32_t sliver_width(const RegisterBlock& block, uint32_t column, uint32_t columns) {
  const uint32_t remaining = columns - column;
  if (remaining >= block.sliver_columns) return block.sliver_columns;
  return remaining >= block.lanes ? block.lanes : 1;
}

// The whole slivers of a row of B, at the start of it, each copied with
// its width known, as a few moves rather than a call; gives the column
// after them.
template <uint32_t Width>
uint32_t pack_whole_slivers(const double* elements, uint32_t row, uint32_t depth, uint32_t columns,
                            double* packed) {
  uint32_t column = 0;
  for (; column + Width <= columns; column += Width)
    std::copy_n(elements + column, Width, packed + size_t{column} * depth + size_t{row} * Width);
  return column;
}

}  // namespace

RegisterBlock register_block(VectorWidth width) {
  switch (width) {
    case VectorWidth::avx512:
      return avx512_block;
    case VectorWidth::avx2:
      return avx2_block;
    case VectorWidth::baseline:
      break;
  }
  return baseline_block;
}

// A micro-panel of r rows holds its elements j by j: element (i, j) of the
// panel is at j * r + i.
void pack_left_row(const RegisterBlock& block, const double* elements, uint32_t row,
                   uint32_t rows, uint32_t depth, double* packed) {
  const uint32_t first_row = row - row % block.panel_rows;
  const uint32_t panel_rows = std::min(block.panel_rows, rows - first_row);
  double* panel = packed + size_t{first_row} * depth + (row - first_row);
  for (uint32_t j = 0; j < depth; ++j) panel[size_t{j} * panel_rows] = elements[j];
}

// A sliver of w columns that starts at column c holds its elements row by
// row from c * depth on: element (j, c + k) is at c * depth + j * w + k.
void pack_right_row(const RegisterBlock& block, const double* elements, uint32_t row,
                    uint32_t depth, uint32_t columns, double* packed) {
  uint32_t column;
  switch (block.sliver_columns) {
    case avx512_block.sliver_columns:
      column = pack_whole_slivers<avx512_block.sliver_columns>(elements, row, depth, columns, packed);
      break;
    case avx2_block.sliver_columns:
      column = pack_whole_slivers<avx2_block.sliver_columns>(elements, row, depth, columns, packed);
      break;
    default:
      column =
          pack_whole_slivers<baseline_block.sliver_columns>(elements, row, depth, columns, packed);
  }
  while (column < columns) {
    const uint32_t width = sliver_width(block, column, columns);
    std::copy_n(elements + column, width, packed + size_t{column} * depth + size_t{row} * width);
    column += width;
  }
}

void multiply_packed(VectorWidth width, const double* left, const double* right, uint32_t rows,
                     uint32_t columns, uint32_t depth, double* sums, size_t sums_stride,
                     bool accumulate) {
  switch (width) {
    case VectorWidth::avx512:
      return multiply_avx512(left, right, rows, columns, depth, sums, sums_stride, accumulate);
    case VectorWidth::avx2:
      return multiply_avx2(left, right, rows, columns, depth, sums, sums_stride, accumulate);
    case VectorWidth::baseline:
      break;
  }
  multiply_baseline(left, right, rows, columns, depth, sums, sums_stride, accumulate);
}

}  // namespace gridwork
