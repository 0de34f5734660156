#pragma once
// The vector widths this processor runs, for tests that compare them all.
#include <vector>

#include "platform/vector_width.h"

namespace gridwork {

inline std::vector<VectorWidth> supported_vector_widths() {
  std::vector<VectorWidth> widths;
  for (VectorWidth width : {VectorWidth::baseline, VectorWidth::avx2, VectorWidth::avx512})
    if (vector_width_supported(width)) widths.push_back(width);
  return widths;
}

}  // namespace gridwork
