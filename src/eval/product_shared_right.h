#pragma once
// B packed once for all the threads of a product. Where every tile spans
// whole rows of the result, each would otherwise read and pack all of B
// again; packed whole, its depth blocks are read once, in large reads
// shared among the threads, and the tiles multiply against them in place.
#include <cstdint>
#include <memory>

#include "eval/product_tiles.h"

namespace gridwork {

class ProductControl;  // eval/product_workers.h

// Whether B is worth packing whole for tiles of whole rows on `threads`
// threads: enough of them read it, it fits blocking.shared_right_elements,
// and its rows fit a tile.
bool right_worth_sharing(const ProductOperands& operands, unsigned threads);

// Packs all of B into `packed`, depth blocks of `depth` one after another,
// on up to `threads` threads, and gives it; nullptr where the memory for it
// cannot be had, so that the tiles pack their own. A failed read fails
// `first_tile`, which is where the written loop first reads B, and the
// tiles are then skipped.
const double* share_right(const ProductOperands& operands, uint32_t depth, unsigned threads,
                          const ResultBlock& first_tile, ProductControl& control,
                          std::unique_ptr<double[]>& packed);

}  // namespace gridwork
