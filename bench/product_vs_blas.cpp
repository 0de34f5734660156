// The matrix product of two n by n arrays held in memory overflow files,
// beside OpenBLAS's cblas_dgemm on the same operands in memory, in the same
// run: each on one thread and on one thread per hardware thread. The rounds
// take the four in turn, so that the load of a shared machine falls on all
// of them alike; the medians and their ratios are printed.
//
//   product_vs_blas                 300 by 300 and 1000 by 1000
//   product_vs_blas N...            the given sizes
//   product_vs_blas --scaling N     GRIDWORK on 1, 2, 4, ... threads
//
// Run it in a scratch directory: the arrays' files are made in the current
// one. Built without OpenBLAS, it times GRIDWORK alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef GRIDWORK_BENCH_OPENBLAS
#include <cblas.h>
#endif

#include "eval/evaluator.h"
#include "eval/matrix_product.h"
#include "eval/work_matrices.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<double> random_matrix(size_t n, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> values(-1, 1);
  std::vector<double> all(n * n);
  for (double& v : all) v = values(generator);
  return all;
}

// The product as written, along the rows of B: the same sums in the same
// order as the textbook dot-product loop.
std::vector<double> reference_product(const std::vector<double>& a, const std::vector<double>& b,
                                      size_t n) {
  std::vector<double> r(n * n, 0.0);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const double aij = a[i * n + j];
      for (size_t k = 0; k < n; ++k) r[i * n + k] = aij * b[j * n + k] + r[i * n + k];
    }
  return r;
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const size_t middle = times.size() / 2;
  return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

double milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// A session whose two n by n operands live in overflow files.
class ProductOnFile {
 public:
  ProductOnFile(uint32_t n, const std::vector<double>& a_values,
                const std::vector<double>& b_values)
      : n_(n) {
    s_.in_memory_limit = 0;
    a_ = s_.variables.insert_array(s_, "a", 2, {n, n});
    b_ = s_.variables.insert_array(s_, "b", 2, {n, n});
    for (auto [record, values] : {std::pair{a_, &a_values}, std::pair{b_, &b_values}}) {
      ElementHandle file = open_elements(s_, *record, AccessMode::write);
      file.write(0, values->data(), n * n);
      file.close();
    }
  }

  // Time of one product on `threads` threads; the result is released after
  // the clock stops, as it would be after the statement that uses it.
  double time(unsigned threads, std::vector<double>* result = nullptr) {
    const Clock::time_point start = Clock::now();
    ArrayRecord* product = matrix_product(s_, *a_, *b_, {threads});
    const double elapsed = milliseconds(start);
    if (product == nullptr) {
      std::fprintf(stderr, "the product failed: %s\n", s_.error.detail.c_str());
      std::exit(1);
    }
    if (result != nullptr) {
      result->resize(size_t{n_} * n_);
      ElementHandle file = open_elements(s_, *product, AccessMode::read);
      file.read(0, result->data(), n_ * n_);
    }
    release_work_matrices(s_);
    return elapsed;
  }

 private:
  uint32_t n_;
  std::istringstream in_;
  std::ostringstream out_, err_;
  Session s_{in_, out_, err_};
  ArrayRecord* a_;
  ArrayRecord* b_;
};

#ifdef GRIDWORK_BENCH_OPENBLAS
constexpr std::chrono::milliseconds blas_threads_poll{300};

double time_blas(int threads, const std::vector<double>& a, const std::vector<double>& b,
                 std::vector<double>& c, int n) {
  openblas_set_num_threads(threads);
  const Clock::time_point start = Clock::now();
  cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, a.data(), n, b.data(), n,
              0.0, c.data(), n);
  return milliseconds(start);
}
#endif

// Checks the product on one and on all threads against the written order
// (up to 1000 by 1000: beyond, the reference takes too long), then times.
void compare(uint32_t n, unsigned all) {
  const std::vector<double> a = random_matrix(n, 1), b = random_matrix(n, 2);
  ProductOnFile product(n, a, b);
  std::vector<double> one_thread, all_threads;
  product.time(1, &one_thread);
  product.time(all, &all_threads);
  if (one_thread != all_threads || (n <= 1000 && one_thread != reference_product(a, b, n))) {
    std::fprintf(stderr, "%u by %u: the product differs from the written order\n", n, n);
    std::exit(1);
  }

  const int rounds = n <= 300 ? 41 : n <= 1000 ? 15 : 5;
  std::vector<double> ours_one, ours_all, blas_one, blas_all;
#ifdef GRIDWORK_BENCH_OPENBLAS
  std::vector<double> c(size_t{n} * n);
  time_blas(static_cast<int>(all), a, b, c, static_cast<int>(n));  // starts its threads
  std::this_thread::sleep_for(blas_threads_poll);
#endif
  for (int round = 0; round < rounds; ++round) {
#ifdef GRIDWORK_BENCH_OPENBLAS
    blas_one.push_back(time_blas(1, a, b, c, static_cast<int>(n)));
#endif
    ours_one.push_back(product.time(1));
    ours_all.push_back(product.time(all));
#ifdef GRIDWORK_BENCH_OPENBLAS
    blas_all.push_back(time_blas(static_cast<int>(all), a, b, c, static_cast<int>(n)));
    // Its idle threads poll for a while after a call, taking cores from
    // whatever runs next.
    std::this_thread::sleep_for(blas_threads_poll);
#endif
  }

  std::printf("%u by %u, operands on file; median of %d rounds, ms\n", n, n, rounds);
  std::printf("  %-22s %12s %12s\n", "", "1 thread", (std::to_string(all) + " threads").c_str());
  std::printf("  %-22s %12.2f %12.2f\n", "GRIDWORK", median(ours_one), median(ours_all));
  if (blas_one.empty()) {
    std::printf("  (built without OpenBLAS)\n\n");
    return;
  }
  std::printf("  %-22s %12.2f %12.2f\n", "OpenBLAS dgemm", median(blas_one), median(blas_all));
  std::printf("  %-22s %12.2f %12.2f\n", "GRIDWORK / OpenBLAS", median(ours_one) / median(blas_one),
              median(ours_all) / median(blas_all));
  std::printf("  %-22s %12s %12.2f\n\n", "  against 1 thread", "",
              median(ours_all) / median(blas_one));
}

// The product on 1, 2, 4, ... and all threads.
void scaling(uint32_t n, unsigned all) {
  const std::vector<double> a = random_matrix(n, 1), b = random_matrix(n, 2);
  ProductOnFile product(n, a, b);
  std::vector<unsigned> counts;
  for (unsigned threads = 1; threads < all; threads *= 2) counts.push_back(threads);
  counts.push_back(all);
  const int rounds = n <= 1000 ? 9 : 3;
  std::vector<std::vector<double>> times(counts.size());
  for (int round = 0; round < rounds; ++round)
    for (size_t c = 0; c < counts.size(); ++c) times[c].push_back(product.time(counts[c]));
  std::printf("%u by %u, operands on file; median of %d rounds\n", n, n, rounds);
  std::printf("  %8s %12s %9s\n", "threads", "ms", "speed-up");
  const double single = median(times[0]);
  for (size_t c = 0; c < counts.size(); ++c)
    std::printf("  %8u %12.1f %9.2f\n", counts[c], median(times[c]), single / median(times[c]));
}

}  // namespace
}  // namespace gridwork

int main(int argc, char** argv) {
  const unsigned all = std::max(1u, std::thread::hardware_concurrency());
  if (argc == 3 && std::strcmp(argv[1], "--scaling") == 0) {
    gridwork::scaling(static_cast<uint32_t>(std::atoi(argv[2])), all);
    return 0;
  }
  std::vector<uint32_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<uint32_t>(std::atoi(argv[i])));
  if (sizes.empty()) sizes = {300, 1000};
  for (uint32_t n : sizes) gridwork::compare(n, all);
  return 0;
}
