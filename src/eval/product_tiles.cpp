#include "eval/product_tiles.h"

#include <algorithm>
#include <cassert>
#include <cfenv>
#include <cstddef>
#include <new>

#include "eval/product_workers.h"

namespace gridwork {

namespace {

// Width of the pieces a length is cut into: at most `widest`, a multiple of
// `step` (of which `widest` is one), and all about equal but the last.
uint32_t piece_width(uint32_t length, uint32_t widest, uint32_t step) {
  // Rounding up twice evens out the pieces. A length of 400 with widest 384 and step 12 gives 2
  // pieces, an even width of 200 and a result of 204, so the pieces are 204 and 196 rather than
  // 384 and 16. The length must be at least 1, because the piece count is a divisor.
  const uint32_t pieces = (length + widest - 1) / widest;
  const uint32_t even = (length + pieces - 1) / pieces;
  return std::min(widest, (even + step - 1) / step * step);
}

// Reads the stretch [first_column, first_column + width) of the rows
// [first_row, first_row + rows) of a matrix of `row_length` columns and
// hands each row to use(row - first_row, elements). Whole rows lie one
// after another, so as many of them as the buffer holds come in one read.
template <class Use>
bool read_rows(const SharedElements& matrix, uint32_t row_length, uint32_t first_row, uint32_t rows,
               uint32_t first_column, uint32_t width, TileBuffers::Buffer& buffer, Use use) {
  assert(width <= blocking.read_elements);
  const uint32_t per_read = width == row_length ? blocking.read_elements / width : 1;
  double* elements = buffer.at_least(size_t{std::min(per_read, rows)} * width);
  for (uint32_t row = 0; row < rows; row += per_read) {
    const uint32_t count = std::min(per_read, rows - row);
    const uint32_t position = (first_row + row) * row_length + first_column;
    if (!matrix.read(position, elements, count * width)) return false;
    for (uint32_t r = 0; r < count; ++r) use(row + r, elements + size_t{r} * width);
  }
  return true;
}

// The buffers live as long as their thread, so a TileWorker must be used on the thread that
// constructed it.
TileBuffers& this_threads_buffers() {
  thread_local TileBuffers buffers;
  return buffers;
}

}  // namespace

double* TileBuffers::Buffer::at_least(size_t elements) {
  if (size_ < elements) {
    // The old block goes first, so that the two never add up; until the new
    // one is had, the buffer holds none.
    data_.reset();
    size_ = 0;
    data_.reset(new double[elements]);
    size_ = elements;
  }
  return data_.get();
}

void give_back_tile_buffers() { this_threads_buffers() = TileBuffers{}; }

TileWorker::TileWorker(const ProductOperands& operands, const double* shared_right)
    : operands_(operands),
      shared_right_(shared_right),
      block_(register_block(operands.width)),
      buffers_(this_threads_buffers()) {}

TileShape tile_shape(const ProductOperands& operands, const ResultBlock& rectangle) {
  const RegisterBlock block = register_block(operands.width);
  const uint32_t p = operands.p;
  TileShape shape;
  if (rectangle.columns == p && p <= blocking.widest_whole_rows) {
    const auto rows_of_sums = static_cast<uint32_t>(blocking.sums_budget() / p);
    shape.columns = p;
    const uint32_t widest =
        std::min(blocking.tile_rows, rows_of_sums / block.panel_rows * block.panel_rows);
    shape.rows = piece_width(rectangle.rows, widest, block.panel_rows);
  } else {
    shape.columns = piece_width(rectangle.columns, blocking.tile_columns, block.sliver_columns);
    shape.rows = piece_width(rectangle.rows, blocking.tile_rows, block.panel_rows);
  }
  const auto deepest = static_cast<uint32_t>(
      std::min<size_t>(blocking.deepest_block, blocking.packed_right_budget() / shape.columns));
  shape.depth = piece_width(operands.n, deepest, 1);
  return shape;
}

bool left_rows_whole(const ProductOperands& operands, uint32_t rows) {
  return operands.n <= blocking.read_elements &&
         size_t{rows} * operands.n <= blocking.packed_left_budget();
}

uint32_t left_stretch(const ProductOperands& operands, uint32_t rows, uint32_t block_depth) {
  if (left_rows_whole(operands, rows)) return operands.n;
  const auto fit = static_cast<uint32_t>(
      std::min<size_t>(blocking.packed_left_budget() / rows, blocking.read_elements));
  return std::max(block_depth, fit / block_depth * block_depth);
}

void TileWorker::compute(const ResultBlock& rectangle, ProductControl& control) {
  const TileShape shape = tile_shape(operands_, rectangle);
  const uint32_t end_row = rectangle.first_row + rectangle.rows;
  const uint32_t end_column = rectangle.first_column + rectangle.columns;
  // The tiles of a rectangle come in storage order of their first elements.
  for (uint32_t row = rectangle.first_row; row < end_row; row += shape.rows) {
    for (uint32_t column = rectangle.first_column; column < end_column; column += shape.columns) {
      const ResultBlock tile{row, std::min(shape.rows, end_row - row), column,
                             std::min(shape.columns, end_column - column)};
      const uint64_t first_element = uint64_t{row} * operands_.p + column;
      if (control.should_skip(first_element)) return;
      const ProductFailure failure =
          compute_tile_or_run_out(tile, first_element, shape.depth, control);
      if (failure != ProductFailure::none) control.note_fault(tile, first_element, failure);
      control.tile_done();
    }
  }
}

// Memory that runs out for a tile's buffers fails the tile as a failed read
// does: no exception may leave a worker thread.
ProductFailure TileWorker::compute_tile_or_run_out(const ResultBlock& tile, uint64_t first_element,
                                                   uint32_t block_depth, ProductControl& control) {
  try {
    return compute_tile(tile, first_element, block_depth, control);
  } catch (const std::bad_alloc&) {
    return ProductFailure::out_of_memory;
  }
}

// Every sum starts at 0 and takes the depth blocks in ascending order of j.
// The exceptions are masked, and a flag of one that the caller traps fails
// the tile, before it is written.
ProductFailure TileWorker::compute_tile(const ResultBlock& tile, uint64_t first_element,
                                        uint32_t block_depth, ProductControl& control) {
  const uint32_t n = operands_.n;
  // The first depth block starts the sums at 0 in registers, so the buffer
  // is not cleared.
  double* sums = buffers_.sums.at_least(size_t{tile.rows} * tile.columns);
  const uint32_t stretch = left_stretch(operands_, tile.rows, block_depth);
  const double* packed_stretch = nullptr;
  std::feclearexcept(control.traps());
  for (uint32_t first_j = 0; first_j < n; first_j += block_depth) {
    if (control.should_skip(first_element)) return ProductFailure::none;
    const uint32_t depth = std::min(block_depth, n - first_j);
    const uint32_t into_stretch = first_j % stretch;
    if (into_stretch == 0) {
      packed_stretch = pack_left(tile, first_j, std::min(stretch, n - first_j), block_depth);
      if (packed_stretch == nullptr) return ProductFailure::left_read;
    }
    const double* left = packed_stretch + size_t{tile.rows} * into_stretch;
    const double* right = right_block(tile, first_j, depth);
    if (right == nullptr) return ProductFailure::right_read;
    multiply_packed(operands_.width, left, right, tile.rows, tile.columns, depth, sums,
                    tile.columns, first_j != 0);
  }
  if (std::fetestexcept(control.traps()) != 0) return ProductFailure::trap;
  return write_tile(tile, sums) ? ProductFailure::none : ProductFailure::result_write;
}

// Depth block d of the packed rows starts at element rows * d * block_depth.
const double* TileWorker::pack_left(const ResultBlock& tile, uint32_t first_j, uint32_t width,
                                    uint32_t block_depth) {
  double* packed = buffers_.packed_left.at_least(size_t{tile.rows} * width);
  const bool read =
      read_rows(operands_.left, operands_.n, tile.first_row, tile.rows, first_j, width,
                buffers_.read, [&](uint32_t row, const double* values) {
                  for (uint32_t j = 0; j < width; j += block_depth)
                    pack_left_row(block_, values + j, row, tile.rows,
                                  std::min(block_depth, width - j), packed + size_t{tile.rows} * j);
                });
  return read ? packed : nullptr;
}

// The depth blocks of the shared B lie one after another, each of all its
// columns.
const double* TileWorker::right_block(const ResultBlock& tile, uint32_t first_j, uint32_t depth) {
  if (shared_right_ != nullptr) {
    assert(tile.columns == operands_.p);
    return shared_right_ + size_t{first_j} * operands_.p;
  }
  double* packed = buffers_.packed_right.at_least(size_t{depth} * tile.columns);
  return pack_right(tile.first_column, tile.columns, first_j, depth, packed) ? packed : nullptr;
}

bool TileWorker::pack_right(uint32_t first_column, uint32_t columns, uint32_t first_j,
                            uint32_t depth, double* packed) {
  return read_rows(operands_.right, operands_.p, first_j, depth, first_column, columns,
                   buffers_.read, [&](uint32_t row, const double* values) {
                     pack_right_row(block_, values, row, depth, columns, packed);
                   });
}

// Whole rows of the result lie one after another and go in writes of
// blocking.write_elements.
bool TileWorker::write_tile(const ResultBlock& tile, const double* sums) {
  const uint32_t p = operands_.p;
  if (tile.columns == p) {
    const uint32_t elements = tile.rows * p;
    for (uint32_t done = 0; done < elements; done += blocking.write_elements) {
      const uint32_t count = std::min(blocking.write_elements, elements - done);
      if (!operands_.result.write(tile.first_row * p + done, sums + done, count)) return false;
    }
    return true;
  }
  for (uint32_t row = 0; row < tile.rows; ++row) {
    const uint32_t position = (tile.first_row + row) * p + tile.first_column;
    if (!operands_.result.write(position, sums + size_t{row} * tile.columns, tile.columns))
      return false;
  }
  return true;
}

}  // namespace gridwork
