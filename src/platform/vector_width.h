#pragma once
// The vector widths the arithmetic is built for, and which of them this
// processor runs. Code that uses them is one template, written with the
// compiler's vector types and built into a function for each width; every
// width gives the same bits, since each lane is one IEEE operation rounded
// on its own, and -ffp-contract=off keeps a product and a sum apart.
#include <cstddef>

namespace gridwork {

// The baseline runs on every x86-64 processor.
enum class VectorWidth { baseline, avx2, avx512 };

// Lanes of two, four and eight doubles: the baseline's, AVX2's and
// AVX-512's registers.
using TwoLanes = double __attribute__((vector_size(16)));
using FourLanes = double __attribute__((vector_size(32)));
using EightLanes = double __attribute__((vector_size(64)));

template <class Vector>
constexpr size_t lanes_of = sizeof(Vector) / sizeof(double);

// Whether the processor and the operating system (which must save the
// wide registers) run `width`; asked of the processor once.
bool vector_width_supported(VectorWidth width);

// The requested width, or the widest narrower one the processor runs.
VectorWidth usable_vector_width(VectorWidth requested);

// The widest the processor runs.
inline VectorWidth widest_vector_width() { return usable_vector_width(VectorWidth::avx512); }

}  // namespace gridwork
