#pragma once
// The blocking of the matrix product, in one place: the register block of
// each kernel path, and the passes, tiles, depth blocks and reads of a
// thread, from which its buffers' budgets follow. The stress build's small
// tiles are derived from the same register blocks. No size here changes a
// bit of the result: every sum is formed over j ascending whatever the cut.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace gridwork {

// The register block of a path: a micro-panel holds `panel_rows` rows of the
// left operand; the right operand's columns go in slivers `sliver_columns`
// wide, then at the right edge one of `lanes` columns and single columns.
struct RegisterBlock {
  uint32_t panel_rows;
  uint32_t lanes;
  uint32_t sliver_columns;
};

// Sixteen vector registers: 4 by 2 sums of two lanes, or 6 by 2 of four,
// with two for the sliver's row, one for the broadcast element of A and one
// for the product. Thirty-two of eight lanes: 12 by 2 sums, the products
// taking A's element straight from memory.
inline constexpr RegisterBlock baseline_block{4, 2, 4};
inline constexpr RegisterBlock avx2_block{6, 4, 8};
inline constexpr RegisterBlock avx512_block{12, 8, 16};

// Rows and columns that are whole micro-panels and slivers of every path.
inline constexpr uint32_t panel_unit =
    std::lcm(std::lcm(baseline_block.panel_rows, avx2_block.panel_rows), avx512_block.panel_rows);
inline constexpr uint32_t sliver_unit =
    std::lcm(std::lcm(baseline_block.sliver_columns, avx2_block.sliver_columns),
             avx512_block.sliver_columns);

struct ProductBlocking {
  // Rows of the left operand in one pass of the kernel over the slivers:
  // their panels over a depth block stay in the second-level cache while
  // the slivers go past.
  uint32_t rows_per_pass;
  // Threads that share B take bands of whole rows, each at most a pass and
  // at least this many rows: shorter ones read B more often for their work.
  uint32_t shortest_band_rows;
  uint32_t tile_rows;
  uint32_t tile_columns;
  // A packed sliver of the deepest block of j stays within the first-level
  // cache, beside the panel that streams past it.
  uint32_t deepest_block;
  // Result rows up to this long are taken whole by a tile: at least
  // sums_budget() / widest_whole_rows rows of them, for B to serve. B's
  // depth block then lies in one stretch of its file.
  uint32_t widest_whole_rows;
  // Elements of one read, before packing.
  uint32_t read_elements;
  // Elements of one write of whole rows of the result. The system gives a
  // larger write's fresh pages of the file in blocks of 2 MiB, whose
  // clearing costs many times what 1 MiB of pages a few at a time costs.
  uint32_t write_elements;
  // B packed whole, once for all threads, up to this many elements, for
  // products on at least `shared_right_threads` threads: every tile of
  // whole rows then reads none of it.
  size_t shared_right_elements;
  unsigned shared_right_threads;

  // The doubles of a thread's buffers besides a read: the tile's sums; its
  // rows of A, packed whole when they fit as many doubles as the sums, else
  // over the deepest block; and its columns of B packed over the deepest
  // block, which stay in the shared last-level cache while the tile's
  // passes go over them.
  constexpr size_t sums_budget() const { return size_t{tile_rows} * tile_columns; }
  constexpr size_t packed_left_budget() const { return sums_budget(); }
  constexpr size_t packed_right_budget() const { return size_t{widest_whole_rows} * deepest_block; }
};

#ifndef GRIDWORK_SMALL_PRODUCT_TILES
// For a second-level cache of 512 KiB or more a core, a first-level one of
// 48 KiB and a last-level one of 32 MiB: a pass's panels over a depth block
// are 192 KiB, a sliver 32 KiB on the widest path (16 KiB on AVX2; a
// shallower block was slower there, a deeper one on AVX2), and a tile of
// whole rows reads each depth block of B in a few large reads and A once.
// A tile's sums take up to 9 MiB; reads are of 256 KiB, and a tile of whole
// rows goes out in writes of 1 MiB, so that the file's lock is taken
// rarely. B packed for all threads takes up to 256 MiB; on one thread,
// which keeps its depth block of B in the caches, B is packed block by
// block.
inline constexpr ProductBlocking blocking{.rows_per_pass = 8 * panel_unit,
                                          .shortest_band_rows = 2 * panel_unit,
                                          .tile_rows = 32 * panel_unit,
                                          .tile_columns = 192 * sliver_unit,
                                          .deepest_block = 16 * sliver_unit,
                                          .widest_whole_rows = 256 * sliver_unit,
                                          .read_elements = 2048 * sliver_unit,
                                          .write_elements = 8192 * sliver_unit,
                                          .shared_right_elements = size_t{1} << 25,
                                          .shared_right_threads = 2};
#else
// The stress build's tiles are a micro-panel or two, so that the small
// products of the transcripts cross every tile, depth-block and read edge,
// and B is shared on one thread too, wherever its rows fit a tile.
inline constexpr ProductBlocking blocking{.rows_per_pass = 8 * panel_unit,
                                          .shortest_band_rows = panel_unit,
                                          .tile_rows = panel_unit,
                                          .tile_columns = 2 * sliver_unit,
                                          .deepest_block = sliver_unit,
                                          .widest_whole_rows = 2 * sliver_unit,
                                          .read_elements = 4 * sliver_unit,
                                          .write_elements = 2 * sliver_unit,
                                          .shared_right_elements = size_t{1} << 25,
                                          .shared_right_threads = 1};
#endif

static_assert(blocking.rows_per_pass % panel_unit == 0 &&
                  blocking.shortest_band_rows % panel_unit == 0 &&
                  blocking.shortest_band_rows <= blocking.rows_per_pass &&
                  blocking.tile_rows % panel_unit == 0 && blocking.tile_columns % sliver_unit == 0,
              "passes and tiles are whole panels and slivers of every path");
static_assert(blocking.read_elements >= std::max({blocking.tile_columns, blocking.deepest_block,
                                                  blocking.widest_whole_rows}),
              "a row of any tile, block or whole row comes in one read");

}  // namespace gridwork
