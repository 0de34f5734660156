#pragma once
// The arithmetic of the one-pass evaluation on whole blocks in memory,
// built for the widest vectors the processor has. Each element is computed
// on its own by one IEEE operation, rounded as the scalar operation rounds
// it, so the results are the same bits at any width; no product is ever
// fused with a sum. `out` may be one of the operand blocks itself, never a
// part of one.
#include <cstddef>

#include "platform/vector_width.h"

namespace gridwork {

void add_blocks(VectorWidth width, const double* a, const double* b, double* out, size_t count);
void subtract_blocks(VectorWidth width, const double* a, const double* b, double* out,
                     size_t count);
// out = factor * x, the factor on the left as the operator writes it.
void scale_block(VectorWidth width, double factor, const double* x, double* out, size_t count);
void divide_block(VectorWidth width, const double* x, double divisor, double* out, size_t count);
void negate_block(VectorWidth width, const double* x, double* out, size_t count);
// The roots of the elements; false when one is negative or NaN, whose root
// is then not the reported one, and the block means nothing. Only for a
// pass with the traps masked: the root of a negative element raises the
// invalid flag.
bool root_block(VectorWidth width, const double* x, double* out, size_t count);

}  // namespace gridwork
