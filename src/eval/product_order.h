#pragma once
// The fault of a product as the written loop meets it. The tiles run with
// the floating-point exceptions masked and in an order of their own, so
// when any tile fails, the calling thread goes over the result in storage
// order from that tile's first element, each element over j ascending,
// reading A(i, j) before B(j, k), and finds the first fault there: a read
// that fails, or a trapped exception, which it then raises with the traps
// enabled, so that the run ends with that trap's message. Only the rows of
// the earliest failed tile are gone over: the fault it met lies in them. A
// failure that is not met again there (a write, memory, a read that now
// succeeds) is reported in place of a trap met on the way, since where it
// fell is unknown.
#include "eval/product_tiles.h"

namespace gridwork {

// The failure to report for the product whose earliest failed tile is
// `earliest`: the first read failure in the written order, or the tile's
// own failure when none comes before it (a write, memory, a read that now
// succeeds); none when a Ctrl-C ended the search.
ProductFailure first_fault_in_order(const ProductOperands& operands, const FaultNote& earliest,
                                    int traps);

}  // namespace gridwork
