#pragma once
// One thread's share of a matrix product: a rectangle of the result,
// computed tile by tile within a fixed memory budget. A tile's sums stay in
// memory while the depth blocks of its rows of A and its columns of B are
// read, packed and multiplied into them in ascending order of j; then the
// tile is written to the result.
//
// Budget of one thread: the sums of a tile of at most tile_rows by
// tile_columns, the packed depth blocks of its rows and columns, and a
// block of elements for reading, 516,096 doubles (3.94 MiB) in all
// whatever the sizes of the operands.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "arrays/element_storage.h"
#include "eval/product_kernel.h"

namespace gridwork {

inline constexpr uint32_t tile_rows = 480;     // a multiple of every path's panel rows
inline constexpr uint32_t tile_columns = 512;  // a multiple of every path's sliver columns
inline constexpr uint32_t depth_block = 256;   // a packed sliver stays in the first-level cache
inline constexpr uint32_t read_elements = 16384;

// The operands and the result of one product, for any thread: A of m by n,
// B of n by p, R of m by p, all stored row by row.
struct ProductOperands {
  SharedElements left;
  SharedElements right;
  SharedElements result;
  uint32_t m;
  uint32_t n;
  uint32_t p;
  InstructionSet instructions;
};

// A rectangle of the result; rows and columns are 0-based.
struct ResultBlock {
  uint32_t first_row;
  uint32_t rows;
  uint32_t first_column;
  uint32_t columns;
};

// The move that ended a product early.
enum class ProductFailure { none, left_read, right_read, result_write };

// What the threads of one product share besides the operands: the first
// failure and the request to stop.
class ProductControl {
 public:
  // Asked by every thread before each depth block and each rectangle: the
  // one place where a product under way is told to end early.
  bool should_stop() const { return stop_.load(std::memory_order_relaxed); }
  // Every thread stops at its next question.
  void request_stop() { stop_.store(true, std::memory_order_relaxed); }
  // Keeps the first failure of any thread and stops them all.
  void fail(ProductFailure failure) {
    ProductFailure none = ProductFailure::none;
    failure_.compare_exchange_strong(none, failure);
    request_stop();
  }
  ProductFailure failure() const { return failure_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<ProductFailure> failure_{ProductFailure::none};
};

// The memory of one thread's tiles. Each thread keeps its own from one
// product to the next, so that a product does not wait for fresh pages.
class TileBuffers {
 public:
  // At least `elements` doubles of a buffer, whose contents are left as
  // they were.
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

// Computes rectangles of the result in the calling thread's buffers.
class TileWorker {
 public:
  explicit TileWorker(const ProductOperands& operands);
  // Computes the rectangle and writes it to the result; a failure goes to
  // the control, and a stop leaves the rest of the rectangle undone.
  void compute(const ResultBlock& rectangle, ProductControl& control);

 private:
  ProductFailure compute_tile(const ResultBlock& tile, ProductControl& control);
  // The packed depth block, or nullptr after a failed read.
  const double* pack_left(const ResultBlock& tile, uint32_t first_j, uint32_t depth);
  const double* pack_right(const ResultBlock& tile, uint32_t first_j, uint32_t depth);
  bool write_tile(const ResultBlock& tile, const double* sums);

  const ProductOperands& operands_;
  RegisterBlock block_;
  TileBuffers& buffers_;
};

}  // namespace gridwork
