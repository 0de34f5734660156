#include "eval/product_workers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "eval/product_order.h"
#include "eval/product_shared_right.h"
#include "platform/fp_traps.h"
#include "platform/interrupt.h"
#include "platform/progress_line.h"
#include "platform/worker_pool.h"

namespace gridwork {

namespace {

// Multiply-adds that take as long as one more thread costs a product
// besides its share of the work (about a millisecond on one core): waking
// it, its reads of the operand it shares with the others, and in a run's
// first product the fresh pages of its buffers.
constexpr uint64_t thread_cost = uint64_t{1} << 25;

// Costs in multiply-adds of one core: reading and packing an element, a
// read call, and a write call, which waits for the other threads' writes.
constexpr uint64_t element_cost = 28;
constexpr uint64_t read_call_cost = 20000;
constexpr uint64_t write_call_cost = 50000;

uint64_t divide_up(uint64_t length, uint64_t by) { return (length + by - 1) / by; }
uint32_t round_up(uint32_t length, uint32_t step) {
  return static_cast<uint32_t>(divide_up(length, step) * step);
}

// Time of a rectangle as its thread computes it, tile by tile: every tile
// reads its rows of A and its columns of B, and writes its rows whole or a
// piece of each.
uint64_t rectangle_cost(const ProductOperands& operands, const ResultBlock& rectangle) {
  const uint64_t n = operands.n, rows = rectangle.rows, columns = rectangle.columns;
  const TileShape tile = tile_shape(operands, rectangle);
  const uint64_t down = divide_up(rectangle.rows, tile.rows);
  const uint64_t across = divide_up(rectangle.columns, tile.columns);
  const uint64_t elements = n * (rows * across + columns * down);
  const uint64_t left_calls =
      across * (left_rows_whole(operands, tile.rows) ? divide_up(rows * n, blocking.read_elements)
                                                     : rows * divide_up(n, tile.depth));
  const uint64_t right_calls =
      down * (tile.columns == operands.p ? divide_up(n * columns, blocking.read_elements) : n);
  const uint64_t write_calls =
      tile.columns == operands.p
          ? down * divide_up(uint64_t{tile.rows} * columns, blocking.write_elements)
          : rows * across;
  return rows * columns * n + element_cost * elements +
         read_call_cost * (left_calls + right_calls) + write_call_cost * write_calls;
}

// The rectangle of a grid of at most `threads`, of whole micro-panels and
// slivers but at the edges, with the least time per rectangle.
ResultBlock cheapest_rectangle(const ProductOperands& operands, unsigned threads) {
  const RegisterBlock block = register_block(operands.width);
  ResultBlock best{0, operands.m, 0, operands.p};
  uint64_t best_cost = rectangle_cost(operands, best);
  for (unsigned grid_rows = 1; grid_rows <= threads; ++grid_rows) {
    const unsigned grid_columns = threads / grid_rows;
    const ResultBlock rectangle{
        0,
        std::min(operands.m, round_up(static_cast<uint32_t>(divide_up(operands.m, grid_rows)),
                                      block.panel_rows)),
        0,
        std::min(operands.p, round_up(static_cast<uint32_t>(divide_up(operands.p, grid_columns)),
                                      block.sliver_columns))};
    const uint64_t cost = rectangle_cost(operands, rectangle);
    if (cost < best_cost) {
      best_cost = cost;
      best = rectangle;
    }
  }
  return best;
}

// Bands of whole rows for threads that share B, taken one after another by
// whichever thread is free. Each is a thread's share of the rows still
// left, at most a pass of the kernel and at least the shortest band: the
// bands shrink towards the end, so that a thread that started late or was
// held up by the system finishes at most a short band after the others.
std::vector<ResultBlock> split_into_bands(const ProductOperands& operands, unsigned threads) {
  const uint32_t m = operands.m, panel_rows = register_block(operands.width).panel_rows;
  std::vector<ResultBlock> rectangles;
  for (uint32_t first = 0; first < m;) {
    const uint32_t share =
        round_up(static_cast<uint32_t>(divide_up(m - first, threads)), panel_rows);
    const uint32_t rows =
        std::min(m - first, std::clamp(share, blocking.shortest_band_rows, blocking.rows_per_pass));
    rectangles.push_back({first, rows, 0, operands.p});
    first += rows;
  }
  return rectangles;
}

// A grid of at most `threads` equal rectangles.
std::vector<ResultBlock> split_result(const ProductOperands& operands, unsigned threads) {
  const ResultBlock best = cheapest_rectangle(operands, threads);
  std::vector<ResultBlock> rectangles;
  for (uint32_t row = 0; row < operands.m; row += best.rows)
    for (uint32_t column = 0; column < operands.p; column += best.columns)
      rectangles.push_back({row, std::min(best.rows, operands.m - row), column,
                            std::min(best.columns, operands.p - column)});
  return rectangles;
}

}  // namespace

unsigned product_threads(uint32_t m, uint32_t n, uint32_t p) {
  // T threads take about work / T + T * thread_cost, least where T is the
  // square root of work / thread_cost.
  const double work = static_cast<double>(m) * n * p;
  const auto worth = static_cast<uint64_t>(std::lround(std::sqrt(work / thread_cost)));
  if (worth <= 1) return 1;
  return static_cast<unsigned>(std::min<uint64_t>(worth, worker_cpus()));
}

namespace {

// The earliest failed tile of the product computed on `threads` threads.
FaultNote compute_product(const ProductOperands& operands, unsigned threads, int traps) {
  const bool shared = right_worth_sharing(operands, threads);
  const std::vector<ResultBlock> rectangles =
      shared ? split_into_bands(operands, threads) : split_result(operands, threads);
  uint64_t tiles = 0;
  for (const ResultBlock& rectangle : rectangles) {
    const TileShape shape = tile_shape(operands, rectangle);
    tiles += divide_up(rectangle.rows, shape.rows) * divide_up(rectangle.columns, shape.columns);
  }
  ProgressLine progress("product", tiles);
  ProductControl control(progress, traps);
  std::unique_ptr<double[]> packed_right;
  const double* shared_right = nullptr;
  if (shared) {
    const TileShape shape = tile_shape(operands, rectangles.front());
    const ResultBlock first_tile{0, std::min(shape.rows, rectangles.front().rows), 0, operands.p};
    shared_right = share_right(operands, shape.depth, threads, first_tile, control, packed_right);
  }
  std::atomic<size_t> next{0};
  auto take_rectangles = [&] {
    TrapsMasked masked;
    TileWorker worker(operands, shared_right);
    for (size_t r = next++; r < rectangles.size() && !interrupt_pending(); r = next++)
      worker.compute(rectangles[r], control);
  };
  if (threads == 1 || rectangles.size() == 1) {
    take_rectangles();
  } else {
    const auto wanted = static_cast<unsigned>(std::min<size_t>(threads, rectangles.size()));
    // Without threads the calling one does the work.
    if (run_on_workers(wanted, take_rectangles) == 0) take_rectangles();
  }
  return control.earliest_fault();
}

}  // namespace

ProductFailure run_product(const ProductOperands& operands, unsigned threads) {
  threads = std::max(1u, threads);
  const int traps = enabled_fp_traps();
  FaultNote earliest = compute_product(operands, threads, traps);
  // Several threads need several sets of buffers, and B packed for all of
  // them; one thread needs one set. Memory that ran out for them is tried
  // once more on the calling thread alone, after every thread of the pool
  // has given its buffers back, and reported only if that fails too. Every
  // element is formed as on any number of threads, so the redo, which
  // writes every element again, gives the same bits; any other failure
  // stays where the written loop meets it, and is not tried again.
  if (earliest.failure == ProductFailure::out_of_memory && threads > 1 && !interrupt_pending()) {
    run_on_workers(worker_threads(), give_back_tile_buffers);
    earliest = compute_product(operands, 1, traps);
  }
  if (earliest.failure == ProductFailure::none || interrupt_pending()) return ProductFailure::none;
  return first_fault_in_order(operands, earliest, traps);
}

}  // namespace gridwork
