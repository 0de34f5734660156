// The product of two n by n arrays held in memory overflow files, beside
// plain in-memory triple loops that form every sum in the same order
// (j ascending, sum = a * b + sum), timed in the same run: the textbook
// i-k-j dot-product loop, and the i-j-k loop that runs along the rows of B.
// Run it in a scratch directory: the arrays' files are made in the current
// one.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <vector>

#include "eval/evaluator.h"
#include "eval/matrix_product.h"
#include "eval/work_matrices.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {
namespace {

std::vector<double> random_matrix(size_t n, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> values(-1, 1);
  std::vector<double> all(n * n);
  for (double& v : all) v = values(generator);
  return all;
}

std::vector<double> dot_product_loop(const std::vector<double>& a, const std::vector<double>& b,
                                     size_t n) {
  std::vector<double> r(n * n);
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < n; ++k) {
      double sum = 0;
      for (size_t j = 0; j < n; ++j) sum = a[i * n + j] * b[j * n + k] + sum;
      r[i * n + k] = sum;
    }
  return r;
}

std::vector<double> row_loop(const std::vector<double>& a, const std::vector<double>& b, size_t n) {
  std::vector<double> r(n * n, 0.0);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const double aij = a[i * n + j];
      for (size_t k = 0; k < n; ++k) r[i * n + k] = aij * b[j * n + k] + r[i * n + k];
    }
  return r;
}

void in_memory_dot_product_loop(benchmark::State& state) {
  const size_t n = state.range(0);
  std::vector<double> a = random_matrix(n, 1), b = random_matrix(n, 2);
  for (auto _ : state) benchmark::DoNotOptimize(dot_product_loop(a, b, n));
}

void in_memory_row_loop(benchmark::State& state) {
  const size_t n = state.range(0);
  std::vector<double> a = random_matrix(n, 1), b = random_matrix(n, 2);
  for (auto _ : state) benchmark::DoNotOptimize(row_loop(a, b, n));
}

void product_on_file(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  std::istringstream in;
  std::ostringstream out, err;
  Session s(in, out, err);
  std::vector<double> a_values = random_matrix(n, 1), b_values = random_matrix(n, 2);
  ArrayRecord* a = s.variables.insert_array(s, "a", 2, {n, n});
  ArrayRecord* b = s.variables.insert_array(s, "b", 2, {n, n});
  for (auto [record, values] : {std::pair{a, &a_values}, std::pair{b, &b_values}}) {
    ElementHandle file = open_elements(s, *record, AccessMode::write);
    file.write(0, values->data(), n * n);
    file.close();
  }
  if (!a->on_file() || !b->on_file()) state.SkipWithError("the operands are not on file");

  // The result must be the reference's, bit for bit.
  ArrayRecord* check = multiply_arrays(s, *a, *b);
  std::vector<double> product(size_t{n} * n);
  if (check != nullptr) {
    ElementHandle file = open_elements(s, *check, AccessMode::read);
    file.read(0, product.data(), n * n);
  }
  release_work_matrices(s);
  if (s.failed() || product != row_loop(a_values, b_values, n))
    state.SkipWithError("the product differs from the reference");

  for (auto _ : state) {
    if (multiply_arrays(s, *a, *b) == nullptr) {
      state.SkipWithError(s.error.detail.c_str());
      break;
    }
    release_work_matrices(s);
  }
}

BENCHMARK(in_memory_dot_product_loop)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(in_memory_row_loop)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(product_on_file)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gridwork

BENCHMARK_MAIN();
