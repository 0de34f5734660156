// One source for every width (see platform/vector_width.h): the operators
// are inlined into a function built for each, as the product's kernel is;
// the roots, which the vector types have no operator for, are the
// processor's own vector instructions.
// Built with -ffp-contract=off, each operation is one instruction,
// rounded on its own, at every width.
#include "eval/block_arithmetic.h"

#include <immintrin.h>

#include <cmath>

namespace gridwork {

namespace {

enum class Operation { add, subtract, scale, divide, negate };

template <Operation Op>
inline __attribute__((always_inline)) double element(double a, double b, double value) {
  if constexpr (Op == Operation::add) return a + b;
  if constexpr (Op == Operation::subtract) return a - b;
  if constexpr (Op == Operation::scale) return value * a;
  if constexpr (Op == Operation::divide) return a / value;
  if constexpr (Op == Operation::negate) return -a;
}

// Whole vectors first, each loaded before its result is stored, so that a
// result block that is an operand block is read before it is overwritten;
// then the elements left, one at a time.
template <class Vector, Operation Op>
inline __attribute__((always_inline)) void operate(const double* a, const double* b, double value,
                                                   double* out, size_t count) {
  constexpr size_t lanes = lanes_of<Vector>;
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    Vector x;
    __builtin_memcpy(&x, a + i, sizeof(Vector));
    Vector result;
    if constexpr (Op == Operation::add || Op == Operation::subtract) {
      Vector y;
      __builtin_memcpy(&y, b + i, sizeof(Vector));
      result = Op == Operation::add ? x + y : x - y;
    } else if constexpr (Op == Operation::scale) {
      result = value * x;
    } else if constexpr (Op == Operation::divide) {
      result = x / value;
    } else {
      result = -x;
    }
    __builtin_memcpy(out + i, &result, sizeof(Vector));
  }
  for (; i < count; ++i) out[i] = element<Op>(a[i], b == nullptr ? 0.0 : b[i], value);
}

template <Operation Op>
void operate_baseline(const double* a, const double* b, double value, double* out, size_t count) {
  operate<TwoLanes, Op>(a, b, value, out, count);
}

template <Operation Op>
__attribute__((target("avx2"))) void operate_avx2(const double* a, const double* b, double value,
                                                  double* out, size_t count) {
  operate<FourLanes, Op>(a, b, value, out, count);
}

template <Operation Op>
__attribute__((target("avx512f"))) void operate_avx512(const double* a, const double* b,
                                                       double value, double* out, size_t count) {
  operate<EightLanes, Op>(a, b, value, out, count);
}

// The elements from `first` on, one at a time.
bool root_rest(const double* x, double* out, size_t first, size_t count) {
  bool clean = true;
  for (size_t i = first; i < count; ++i) {
    clean = std::isgreaterequal(x[i], 0.0) && clean;
    out[i] = std::sqrt(x[i]);
  }
  return clean;
}

// A lane is refused unless x >= 0 holds, so a NaN is refused too.
bool root_baseline(const double* x, double* out, size_t count) {
  __m128d refused = _mm_setzero_pd();
  size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const __m128d v = _mm_loadu_pd(x + i);
    refused = _mm_or_pd(refused, _mm_cmpnge_pd(v, _mm_setzero_pd()));
    _mm_storeu_pd(out + i, _mm_sqrt_pd(v));
  }
  return _mm_movemask_pd(refused) == 0 && root_rest(x, out, i, count);
}

__attribute__((target("avx2"))) bool root_avx2(const double* x, double* out, size_t count) {
  __m256d refused = _mm256_setzero_pd();
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d v = _mm256_loadu_pd(x + i);
    refused = _mm256_or_pd(refused, _mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_NGE_UQ));
    _mm256_storeu_pd(out + i, _mm256_sqrt_pd(v));
  }
  return _mm256_movemask_pd(refused) == 0 && root_rest(x, out, i, count);
}

constexpr __mmask8 all_lanes = 0xff;

__attribute__((target("avx512f"))) bool root_avx512(const double* x, double* out, size_t count) {
  __mmask8 refused = 0;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m512d v = _mm512_loadu_pd(x + i);
    refused =
        static_cast<__mmask8>(refused | _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_NGE_UQ));
    // The form with a mask of all lanes: the plain one trips a false
    // warning of the compiler about an unset register.
    _mm512_storeu_pd(out + i, _mm512_maskz_sqrt_pd(all_lanes, v));
  }
  return refused == 0 && root_rest(x, out, i, count);
}

template <Operation Op>
void run(VectorWidth width, const double* a, const double* b, double value, double* out,
         size_t count) {
  switch (width) {
    case VectorWidth::avx512:
      operate_avx512<Op>(a, b, value, out, count);
      return;
    case VectorWidth::avx2:
      operate_avx2<Op>(a, b, value, out, count);
      return;
    case VectorWidth::baseline:
      operate_baseline<Op>(a, b, value, out, count);
      return;
  }
}

}  // namespace

void add_blocks(VectorWidth width, const double* a, const double* b, double* out, size_t count) {
  run<Operation::add>(width, a, b, 0.0, out, count);
}

void subtract_blocks(VectorWidth width, const double* a, const double* b, double* out,
                     size_t count) {
  run<Operation::subtract>(width, a, b, 0.0, out, count);
}

void scale_block(VectorWidth width, double factor, const double* x, double* out, size_t count) {
  run<Operation::scale>(width, x, nullptr, factor, out, count);
}

void divide_block(VectorWidth width, const double* x, double divisor, double* out, size_t count) {
  run<Operation::divide>(width, x, nullptr, divisor, out, count);
}

void negate_block(VectorWidth width, const double* x, double* out, size_t count) {
  run<Operation::negate>(width, x, nullptr, 0.0, out, count);
}

bool root_block(VectorWidth width, const double* x, double* out, size_t count) {
  switch (width) {
    case VectorWidth::avx512:
      return root_avx512(x, out, count);
    case VectorWidth::avx2:
      return root_avx2(x, out, count);
    case VectorWidth::baseline:
      break;
  }
  return root_baseline(x, out, count);
}

}  // namespace gridwork
