// The arithmetic on blocks against the same operations one element at a
// time, bit for bit, at every vector width the processor runs: lengths
// around the widths, so that the elements after the last whole vector are
// covered, and the result written over an operand block.
#include "eval/block_arithmetic.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "platform/fp_traps.h"
#include "vector_widths.h"

namespace gridwork {
namespace {

// Positive values over many magnitudes, subnormal ones among them, so that
// a result rounded or flushed otherwise shows; every third one negated
// where the operation takes negative values.
std::vector<double> values(size_t count, unsigned seed, bool negatives) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> fraction(0.5, 1);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::vector<double> result(count);
  for (size_t i = 0; i < count; ++i) {
    result[i] = i % 7 == 5 ? DBL_MIN * fraction(generator) / 64
                           : std::ldexp(fraction(generator), exponent(generator));
    if (negatives && i % 3 == 1) result[i] = -result[i];
  }
  if (count > 4) result[4] = negatives ? -0.0 : 0.0;
  return result;
}

std::vector<uint64_t> bits(const std::vector<double>& block) {
  std::vector<uint64_t> patterns;
  for (double v : block) patterns.push_back(std::bit_cast<uint64_t>(v));
  return patterns;
}

const size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 100};

struct Case {
  const char* name;
  bool negatives;  // whether the operation takes negative values
  std::function<void(VectorWidth, const double*, const double*, double*, size_t)> block;
  std::function<double(double, double)> element;
};

constexpr double factor = 0.3;
constexpr double divisor = 3.0;

const Case cases[] = {
    {"add", true, add_blocks, [](double a, double b) { return a + b; }},
    {"subtract", true, subtract_blocks, [](double a, double b) { return a - b; }},
    {"scale", true,
     [](VectorWidth w, const double* a, const double*, double* out, size_t n) {
       scale_block(w, factor, a, out, n);
     },
     [](double a, double) { return factor * a; }},
    {"divide", true,
     [](VectorWidth w, const double* a, const double*, double* out, size_t n) {
       divide_block(w, a, divisor, out, n);
     },
     [](double a, double) { return a / divisor; }},
    {"negate", true,
     [](VectorWidth w, const double* a, const double*, double* out, size_t n) {
       negate_block(w, a, out, n);
     },
     [](double a, double) { return -a; }},
    {"root", false,
     [](VectorWidth w, const double* a, const double*, double* out, size_t n) {
       EXPECT_TRUE(root_block(w, a, out, n));
     },
     [](double a, double) { return std::sqrt(a); }},
};

TEST(BlockArithmetic, GivesTheElementWiseResultsAtEveryWidth) {
  for (VectorWidth width : supported_vector_widths()) {
    for (const Case& c : cases) {
      for (size_t n : lengths) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " of " << n << " elements, width " << static_cast<int>(width));
        const std::vector<double> a = values(n, 1, c.negatives);
        const std::vector<double> b = values(n, 2, c.negatives);
        std::vector<double> expected(n);
        for (size_t i = 0; i < n; ++i) expected[i] = c.element(a[i], b[i]);
        std::vector<double> out(n, -1.0);
        c.block(width, a.data(), b.data(), out.data(), n);
        EXPECT_EQ(bits(out), bits(expected));
        std::vector<double> in_place = a;
        c.block(width, in_place.data(), b.data(), in_place.data(), n);
        EXPECT_EQ(bits(in_place), bits(expected)) << "written over its operand";
      }
    }
  }
}

// The root of -0 is -0 and no refusal; a negative element or a NaN
// anywhere, in a whole vector or after the last one, is refused.
TEST(BlockArithmetic, RootRefusesNegativesAndNaNs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TrapsMasked masked;
  for (VectorWidth width : supported_vector_widths()) {
    for (size_t n : {1, 9, 17, 33}) {
      std::vector<double> out(n);
      std::vector<double> zeros(n, -0.0);
      EXPECT_TRUE(root_block(width, zeros.data(), out.data(), n));
      EXPECT_TRUE(std::signbit(out[n - 1]) && out[n - 1] == 0.0);
      for (size_t at = 0; at < n; ++at) {
        for (double bad : {-1.0, -DBL_MIN / 4, nan, -std::numeric_limits<double>::infinity()}) {
          std::vector<double> x = values(n, 3, false);
          x[at] = bad;
          EXPECT_FALSE(root_block(width, x.data(), out.data(), n))
              << bad << " at " << at << " of " << n << ", width " << static_cast<int>(width);
        }
      }
    }
  }
}

}  // namespace
}  // namespace gridwork
