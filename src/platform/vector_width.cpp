/*
 * Tells whether the processor runs a vector width, and steps a requested width down to one it
 * does.
 */
#include "platform/vector_width.h"

namespace gridwork {

bool vector_width_supported(VectorWidth width) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool avx512 = __builtin_cpu_supports("avx512f");
  switch (width) {
    case VectorWidth::avx512:
      return avx512;
    case VectorWidth::avx2:
      return avx2;
    case VectorWidth::baseline:
      break;
  }
  return true;
}

VectorWidth usable_vector_width(VectorWidth requested) {
  // The order matters: avx512 on a processor with neither extension becomes avx2 here, then
  // baseline in the next check.
  if (requested == VectorWidth::avx512 && !vector_width_supported(requested))
    requested = VectorWidth::avx2;
  if (requested == VectorWidth::avx2 && !vector_width_supported(requested))
    requested = VectorWidth::baseline;
  return requested;
}

}  // namespace gridwork
