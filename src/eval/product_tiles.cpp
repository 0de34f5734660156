#include "eval/product_tiles.h"

#include <algorithm>
#include <cstddef>

namespace gridwork {

namespace {

// Width of the pieces a length is cut into: at most `widest`, a multiple of
// `step` (of which `widest` is one), and all about equal but the last.
uint32_t piece_width(uint32_t length, uint32_t widest, uint32_t step) {
  const uint32_t pieces = (length + widest - 1) / widest;
  const uint32_t even = (length + pieces - 1) / pieces;
  return std::min(widest, (even + step - 1) / step * step);
}

// Reads the stretch [first_column, first_column + width) of the rows
// [first_row, first_row + rows) of a matrix of `row_length` columns and
// hands each row to use(row - first_row, elements). Whole rows lie one
// after another, so as many of them as the buffer holds come in one read.
template <class Use>
bool read_rows(const SharedElements& matrix, uint32_t row_length, uint32_t first_row,
               uint32_t rows, uint32_t first_column, uint32_t width, TileBuffers::Buffer& buffer,
               Use use) {
  const uint32_t per_read = width == row_length ? read_elements / width : 1;
  double* elements = buffer.at_least(size_t{std::min(per_read, rows)} * width);
  for (uint32_t row = 0; row < rows; row += per_read) {
    const uint32_t count = std::min(per_read, rows - row);
    const uint32_t position = (first_row + row) * row_length + first_column;
    if (!matrix.read(position, elements, count * width)) return false;
    for (uint32_t r = 0; r < count; ++r) use(row + r, elements + size_t{r} * width);
  }
  return true;
}

TileBuffers& this_threads_buffers() {
  thread_local TileBuffers buffers;
  return buffers;
}

}  // namespace

double* TileBuffers::Buffer::at_least(size_t elements) {
  if (size_ < elements) {
    data_.reset();  // the old block goes first, so that the two never add up
    data_.reset(new double[elements]);
    size_ = elements;
  }
  return data_.get();
}

TileWorker::TileWorker(const ProductOperands& operands)
    : operands_(operands),
      block_(register_block(operands.instructions)),
      buffers_(this_threads_buffers()) {}

void TileWorker::compute(const ResultBlock& rectangle, ProductControl& control) {
  const uint32_t rows = piece_width(rectangle.rows, tile_rows, block_.panel_rows);
  const uint32_t columns = piece_width(rectangle.columns, tile_columns, block_.sliver_columns);
  const uint32_t end_row = rectangle.first_row + rectangle.rows;
  const uint32_t end_column = rectangle.first_column + rectangle.columns;
  for (uint32_t row = rectangle.first_row; row < end_row; row += rows) {
    for (uint32_t column = rectangle.first_column; column < end_column; column += columns) {
      const ResultBlock tile{row, std::min(rows, end_row - row), column,
                             std::min(columns, end_column - column)};
      const ProductFailure failure = compute_tile(tile, control);
      if (failure != ProductFailure::none) {
        control.fail(failure);
        return;
      }
      if (control.should_stop()) return;
    }
  }
}

// Every sum starts at 0 and takes the depth blocks in ascending order of j.
ProductFailure TileWorker::compute_tile(const ResultBlock& tile, ProductControl& control) {
  const size_t elements = size_t{tile.rows} * tile.columns;
  double* sums = buffers_.sums.at_least(elements);
  std::fill_n(sums, elements, 0.0);
  for (uint32_t first_j = 0; first_j < operands_.n; first_j += depth_block) {
    if (control.should_stop()) return ProductFailure::none;
    const uint32_t depth = std::min(depth_block, operands_.n - first_j);
    const double* left = pack_left(tile, first_j, depth);
    if (left == nullptr) return ProductFailure::left_read;
    const double* right = pack_right(tile, first_j, depth);
    if (right == nullptr) return ProductFailure::right_read;
    multiply_packed(operands_.instructions, left, right, tile.rows, tile.columns, depth, sums,
                    tile.columns);
  }
  return write_tile(tile, sums) ? ProductFailure::none : ProductFailure::result_write;
}

const double* TileWorker::pack_left(const ResultBlock& tile, uint32_t first_j, uint32_t depth) {
  double* packed = buffers_.packed_left.at_least(size_t{tile.rows} * depth);
  const bool read = read_rows(operands_.left, operands_.n, tile.first_row, tile.rows, first_j,
                              depth, buffers_.read, [&](uint32_t row, const double* values) {
                                pack_left_row(block_, values, row, tile.rows, depth, packed);
                              });
  return read ? packed : nullptr;
}

const double* TileWorker::pack_right(const ResultBlock& tile, uint32_t first_j, uint32_t depth) {
  double* packed = buffers_.packed_right.at_least(size_t{depth} * tile.columns);
  const bool read = read_rows(operands_.right, operands_.p, first_j, depth, tile.first_column,
                              tile.columns, buffers_.read, [&](uint32_t row, const double* values) {
                                pack_right_row(block_, values, row, depth, tile.columns, packed);
                              });
  return read ? packed : nullptr;
}

// Whole rows of the result lie one after another and go in one write.
bool TileWorker::write_tile(const ResultBlock& tile, const double* sums) {
  const uint32_t p = operands_.p;
  if (tile.columns == p) return operands_.result.write(tile.first_row * p, sums, tile.rows * p);
  for (uint32_t row = 0; row < tile.rows; ++row) {
    const uint32_t position = (tile.first_row + row) * p + tile.first_column;
    if (!operands_.result.write(position, sums + size_t{row} * tile.columns, tile.columns))
      return false;
  }
  return true;
}

}  // namespace gridwork
