// The processor's peak for separate multiplies and adds, the two
// instructions of every step of the product's sums, on one core: enough
// independent chains of each that neither waits on its own latency.
// Set beside the product's GFLOP/s (2 n^3 over the time that
// product_vs_blas gives), it says how near the peak the kernel runs.
//
//   taskset -c 0 kernel_peak
#include <chrono>
#include <cstdio>

#include "platform/vector_width.h"

namespace gridwork {
namespace {

constexpr long steps = 100'000'000;

// Named chains, so that the compiler keeps them in registers (an array of
// them would live in memory): twelve of each of 32 registers, seven of
// each of 16.
#define GRIDWORK_CHAINS(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11)

template <class Vector, int Chains>
inline __attribute__((always_inline)) double run_chains(double factor) {
  const Vector scale = Vector{} + factor, step = Vector{} + 1e-9;
#define GRIDWORK_START(c) Vector product##c = Vector{} + c, sum##c = Vector{} + c;
  GRIDWORK_CHAINS(GRIDWORK_START)
  for (long k = 0; k < steps; ++k) {
    // Each chain kept in a register and computed every step.
#define GRIDWORK_STEP(c)                                  \
  if constexpr (c < Chains) {                              \
    product##c = product##c * scale;                       \
    sum##c = sum##c + step;                                \
    __asm__ volatile("" : "+v"(product##c), "+v"(sum##c)); \
  }
    GRIDWORK_CHAINS(GRIDWORK_STEP)
  }
  double total = 0;
#define GRIDWORK_TOTAL(c) \
  if constexpr (c < Chains) total += product##c[0] + sum##c[0];
  GRIDWORK_CHAINS(GRIDWORK_TOTAL)
  return total;
}

__attribute__((target("avx512f"), noinline)) double run_avx512(double factor) {
  return run_chains<EightLanes, 12>(factor);
}

__attribute__((target("avx2"), noinline)) double run_avx2(double factor) {
  return run_chains<FourLanes, 7>(factor);
}

void report(const char* name, int lanes, int chains, double (*run)(double)) {
  const auto start = std::chrono::steady_clock::now();
  const double total = run(1.0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double flops = 2.0 * chains * lanes * static_cast<double>(steps);
  std::printf("  %-8s %7.1f GFLOP/s  (%g)\n", name, flops / seconds / 1e9, total);
}

}  // namespace
}  // namespace gridwork

int main() {
  using namespace gridwork;
  std::puts("separate multiply and add, one core:");
  if (vector_width_supported(VectorWidth::avx2)) report("AVX2", 4, 7, run_avx2);
  if (vector_width_supported(VectorWidth::avx512)) report("AVX-512", 8, 12, run_avx512);
  return 0;
}
