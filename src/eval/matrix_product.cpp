// The * operator. A single value on either side scales the other operand;
// otherwise the operands are multiplied as matrices.
//
// Every result element is summed over j ascending as
// sum = A(i, j) * B(j, k) + sum, starting from 0. The work runs over tiles
// so that operands in files are read in blocks and memory stays bounded:
// a tile of rows of A, a panel of rows of B streamed past it and the
// running sums of the tile's result rows. The tiles are visited with j
// ascending, so each sum is formed in exactly that order.
#include "eval/matrix_product.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/error.h"
#include "eval/arithmetic.h"
#include "eval/block_loop.h"
#include "eval/evaluator.h"
#include "eval/operation_files.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

// Elements of each of the three tiles held at once.
constexpr uint32_t tile_elements = 2 * block_elements;
// Widest stretch of a row in a tile, so that a tile always spans several rows.
constexpr uint32_t widest_tile_row = tile_elements / 8;

// A two-dimensional array has d1 rows and d2 columns; a one-dimensional
// array of n elements takes part as a column of n rows.
struct MatrixShape {
  uint32_t rows;     // first dimension
  uint32_t columns;  // second dimension, 1 for a one-dimensional array
};

MatrixShape matrix_shape(const ArrayRecord& array) {
  if (array.dimension_count == 2) return {array.dimension_sizes[0], array.dimension_sizes[1]};
  return {array.element_count, 1};
}

// Width of the pieces a length is cut into: at most `widest`, and all about
// equal, so that no piece is a sliver read a few elements at a time.
uint32_t piece_width(uint32_t length, uint32_t widest) {
  const uint32_t pieces = (length + widest - 1) / widest;
  return (length + pieces - 1) / pieces;
}

// A rectangle of a matrix stored row by row (`row_length` elements a row).
struct Tile {
  uint32_t row_length;    // columns of the whole matrix
  uint32_t first_row;     // 0-based
  uint32_t rows;          // rows of the tile
  uint32_t first_column;  // 0-based
  uint32_t columns;       // columns of the tile; its rows lie one after another in memory
};

// Whole rows lie next to each other in the file and move in one call.
bool read_tile(ElementFile& file, const Tile& tile, double* out) {
  if (tile.columns == tile.row_length)
    return file.read(tile.first_row * tile.row_length, out, tile.rows * tile.columns);
  for (uint32_t r = 0; r < tile.rows; ++r) {
    const uint32_t position = (tile.first_row + r) * tile.row_length + tile.first_column;
    if (!file.read(position, out + size_t{r} * tile.columns, tile.columns)) return false;
  }
  return true;
}

bool write_tile(ElementFile& file, const Tile& tile, const double* in) {
  if (tile.columns == tile.row_length)
    return file.write(tile.first_row * tile.row_length, in, tile.rows * tile.columns);
  for (uint32_t r = 0; r < tile.rows; ++r) {
    const uint32_t position = (tile.first_row + r) * tile.row_length + tile.first_column;
    if (!file.write(position, in + size_t{r} * tile.columns, tile.columns)) return false;
  }
  return true;
}

// sum[k] = a * b[k] + sum[k]: one step of j for a stretch of result elements.
void add_products(double* __restrict sums, const double* __restrict b, double a, size_t count) {
  for_each_index(count, [=](size_t k) { sums[k] = a * b[k] + sums[k]; });
}

uint64_t pieces_of(uint32_t length, uint32_t width) {
  return (uint64_t{length} + width - 1) / width;
}

// R = A B for A of m by n, B of n by p and R of m by p.
bool multiply_tiles(Session& s, OperationFiles& files, uint32_t m, uint32_t n, uint32_t p) {
  const uint32_t k_width = piece_width(p, widest_tile_row);
  const uint32_t j_width = piece_width(n, widest_tile_row);
  const uint32_t i_height = std::max(1u, tile_elements / std::max(k_width, j_width));
  const uint32_t j_panel = std::max(1u, tile_elements / k_width);
  std::vector<double> a_tile(size_t{std::min(i_height, m)} * j_width);
  std::vector<double> b_panel(size_t{std::min(j_panel, j_width)} * k_width);
  std::vector<double> sums(size_t{std::min(i_height, m)} * k_width);
  WorkMeter meter(s, "product",
                  pieces_of(m, i_height) * pieces_of(p, k_width) * pieces_of(n, j_width));
  uint64_t tiles_done = 0;

  for (uint32_t i0 = 0; i0 < m; i0 += i_height) {
    const uint32_t rows = std::min(i_height, m - i0);
    for (uint32_t k0 = 0; k0 < p; k0 += k_width) {
      const uint32_t columns = std::min(k_width, p - k0);
      std::fill_n(sums.begin(), size_t{rows} * columns, 0.0);
      for (uint32_t j0 = 0; j0 < n; j0 += j_width) {
        const uint32_t depth = std::min(j_width, n - j0);
        if (!read_tile(files.left(), {n, i0, rows, j0, depth}, a_tile.data())) return false;
        for (uint32_t jb = j0; jb < j0 + depth; jb += j_panel) {
          const uint32_t panel_rows = std::min(j_panel, j0 + depth - jb);
          if (!read_tile(files.right(), {p, jb, panel_rows, k0, columns}, b_panel.data()))
            return false;
          for (uint32_t i = 0; i < rows; ++i) {
            double* row_sums = sums.data() + size_t{i} * columns;
            const double* a_row = a_tile.data() + size_t{i} * depth + (jb - j0);
            for (uint32_t j = 0; j < panel_rows; ++j)
              add_products(row_sums, b_panel.data() + size_t{j} * columns, a_row[j], columns);
          }
        }
        if (!meter.check_point(++tiles_done)) return false;
      }
      if (!write_tile(files.result(), {p, i0, rows, k0, columns}, sums.data())) return false;
    }
  }
  return files.close();
}

}  // namespace

ArrayRecord* multiply_arrays(Session& s, ArrayRecord& left, ArrayRecord& right) {
  // Refused even against a single value: a three-dimensional array can be
  // divided by a number but not multiplied by one.
  if (left.dimension_count > 2 || right.dimension_count > 2) {
    raise_error(s, ErrorCode::cannot_calculate_arrays, "with more than 2 dimensions");
    return nullptr;
  }
  if (left.element_count == 1 || right.element_count == 1) return scale_array(s, left, right);
  return matrix_product(s, left, right);
}

ArrayRecord* matrix_product(Session& s, ArrayRecord& left, ArrayRecord& right) {
  const MatrixShape a = matrix_shape(left);
  const MatrixShape b = matrix_shape(right);
  if (a.columns != b.rows) {
    raise_error(s, ErrorCode::cannot_calculate_arrays,
                "when operand 1 columns not = operand 2 rows");
    return nullptr;
  }
  ArrayRecord* result =
      register_work_matrix(s, make_array_record(s, std::nullopt, 2, {a.rows, b.columns}));
  if (s.failed()) return nullptr;
  OperationFiles files(s, left, right, *result);
  if (!files.ok()) return nullptr;
  return multiply_tiles(s, files, a.rows, a.columns, b.columns) ? result : nullptr;
}

}  // namespace gridwork
