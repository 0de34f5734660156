#pragma once
// One thread's share of a matrix product: a rectangle of the result,
// computed tile by tile within a fixed memory budget. A tile's sums stay in
// memory while the depth blocks of its rows of A and its columns of B are
// read, packed and multiplied into them in ascending order of j; then the
// tile is written to the result.
//
// The file system makes every write wait for the others on the same file,
// and each call costs more than the elements it moves, so a tile spans
// whole rows of the result where they fit, and goes out in a few large
// writes; and the rows of A are read whole where the tile's fit, else in
// stretches of as many depth blocks as fit.
//
// Budget of one thread, whatever the sizes of the operands: the tile's
// sums, its rows of A and its columns of B packed, and a block of elements
// as read, 3,440,640 doubles (26.25 MiB) in all (see product_blocking.h);
// a thread takes no more of it than its rectangle of the result needs.
// Where B is packed once for all threads, a thread packs none of it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "eval/product_kernel.h"
#include "storage/element_storage.h"

namespace gridwork {

// The operands and the result of one product, for any thread: A of m by n,
// B of n by p, R of m by p, all stored row by row.
struct ProductOperands {
  SharedElements left;
  SharedElements right;
  SharedElements result;
  uint32_t m;
  uint32_t n;
  uint32_t p;
  VectorWidth width;
};

// A rectangle of the result; rows and columns are 0-based.
struct ResultBlock {
  uint32_t first_row;
  uint32_t rows;
  uint32_t first_column;
  uint32_t columns;
};

// The tiles a rectangle is cut into: rows by columns, with depth blocks of
// j. The tiles at the bottom and right edges may be smaller.
struct TileShape {
  uint32_t rows;
  uint32_t columns;
  uint32_t depth;
};
TileShape tile_shape(const ProductOperands& operands, const ResultBlock& rectangle);

// The tile's rows of A fit the budget whole, all depth blocks at once, and
// a row of them the read buffer.
bool left_rows_whole(const ProductOperands& operands, uint32_t rows);
// Columns of A that `rows` rows of a tile are read and packed over at a
// time: all of them where they are whole, else as many whole depth blocks
// as fit the budget and, a row of them, the read buffer; at least one.
uint32_t left_stretch(const ProductOperands& operands, uint32_t rows, uint32_t block_depth);

// What ended a tile early or spoiled it: a failed move, memory that ran
// out, or a floating-point exception that the calling thread traps.
enum class ProductFailure { none, left_read, right_read, result_write, out_of_memory, trap };

// The earliest tile that failed, by its first element in storage order.
struct FaultNote {
  uint64_t first_element = UINT64_MAX;  // of the result; UINT64_MAX when no tile failed
  ResultBlock tile{};
  ProductFailure failure = ProductFailure::none;
};

// The memory of one thread's tiles. Each thread keeps its own from one
// product to the next, so that a product does not wait for fresh pages,
// until memory runs out for a product.
class TileBuffers {
 public:
  // At least `elements` doubles of a buffer, whose contents are left as
  // they were when it is large enough; throws std::bad_alloc, leaving the
  // buffer empty, when a larger block cannot be had.
  class Buffer {
   public:
    double* at_least(size_t elements);

   private:
    std::unique_ptr<double[]> data_;
    size_t size_ = 0;
  };

  Buffer sums;          // the tile's sums, row by row
  Buffer packed_left;   // a depth block of the tile's rows of A
  Buffer packed_right;  // a depth block of the tile's columns of B
  Buffer read;          // elements as read, before packing
};

// Gives back the calling thread's buffers, which it otherwise keeps for
// the next product, so that a product that ran out of memory on several
// threads can be done again on one.
void give_back_tile_buffers();

class ProductControl;  // eval/product_workers.h

// Computes rectangles of the result in the calling thread's buffers.
class TileWorker {
 public:
  // `shared_right` is all of B packed in the depth blocks of the tiles,
  // block after block, for tiles of whole rows; nullptr where each tile
  // packs its own.
  TileWorker(const ProductOperands& operands, const double* shared_right);
  // Computes the rectangle and writes it to the result, tile by tile, with
  // the floating-point exceptions masked; a tile that fails goes to the
  // control, and the tiles the control skips are left undone.
  void compute(const ResultBlock& rectangle, ProductControl& control);
  // Packs the columns [first_column, first_column + columns) of B over the
  // depth block [first_j, first_j + depth) into `packed`; false after a
  // failed read.
  bool pack_right(uint32_t first_column, uint32_t columns, uint32_t first_j, uint32_t depth,
                  double* packed);

 private:
  ProductFailure compute_tile_or_run_out(const ResultBlock& tile, uint64_t first_element,
                                         uint32_t block_depth, ProductControl& control);
  ProductFailure compute_tile(const ResultBlock& tile, uint64_t first_element, uint32_t block_depth,
                              ProductControl& control);
  // The tile's rows of A over j from first_j to first_j + width - 1, packed
  // in depth blocks of block_depth, or nullptr after a failed read.
  const double* pack_left(const ResultBlock& tile, uint32_t first_j, uint32_t width,
                          uint32_t block_depth);
  // The tile's columns of B over one depth block, packed, or nullptr after a
  // failed read.
  const double* right_block(const ResultBlock& tile, uint32_t first_j, uint32_t depth);
  bool write_tile(const ResultBlock& tile, const double* sums);

  const ProductOperands& operands_;
  const double* shared_right_;
  RegisterBlock block_;
  TileBuffers& buffers_;
};

}  // namespace gridwork
