#pragma once
// The matrix product as written, the reference of every other way of
// computing it: for each i and k, the sum over j ascending, each step
// sum = a * b + sum from +0.
#include <cstddef>
#include <vector>

namespace gridwork {

// a is m by n, b is n by p, both by rows.
inline std::vector<double> reference_product(const std::vector<double>& a,
                                             const std::vector<double>& b, size_t m, size_t n,
                                             size_t p) {
  std::vector<double> r(m * p);
  for (size_t i = 0; i < m; ++i)
    for (size_t k = 0; k < p; ++k) {
      double sum = 0;
      for (size_t j = 0; j < n; ++j) sum = a[i * n + j] * b[j * p + k] + sum;
      r[i * p + k] = sum;
    }
  return r;
}

}  // namespace gridwork
