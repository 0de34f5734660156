// The matrix product against the reference product, bit for bit, on any
// number of threads and every vector width the processor runs, with
// operands in memory and on file; a failed read or write in a worker
// thread, memory that runs out in one, and an overflow in one.
#include "eval/matrix_product.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "core/error.h"
#include "eval/evaluator.h"
#include "eval/product_tiles.h"
#include "eval/work_matrices.h"
#include "faulty_file_system.h"
#include "platform/fp_traps.h"
#include "reference_product.h"
#include "session.h"
#include "storage/element_storage.h"
#include "test_session.h"
#include "vector_widths.h"

namespace gridwork {
namespace {

// Values of both signs over many magnitudes, so that a sum taken in another
// order shows in its last bits, and zeros of both signs, so that a sum
// started from anything but +0 shows in its sign.
std::vector<double> operand_values(size_t count, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> fraction(-1, 1);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::vector<double> values(count);
  for (size_t i = 0; i < count; ++i) {
    if (i % 11 == 3) {
      values[i] = i % 2 == 0 ? 0.0 : -0.0;
    } else {
      values[i] = std::ldexp(fraction(generator), exponent(generator));
    }
  }
  return values;
}

// Compared as bit patterns: -0 and +0 differ.
std::vector<uint64_t> bits(const std::vector<double>& values) {
  std::vector<uint64_t> patterns;
  for (double v : values) patterns.push_back(std::bit_cast<uint64_t>(v));
  return patterns;
}

class MatrixProductTest : public SessionTest {
 protected:
  // Counts the reads of left * right on `threads` threads, then makes the
  // first of them, one in the middle and the last fail in turn: each is one
  // error naming `failing` and leaves no work file.
  void expect_each_failed_read_is_one_error(ArrayRecord& left, ArrayRecord& right,
                                            unsigned threads, const char* failing) {
    const size_t named_files = directory.file_count();
    files.reset_counts();
    ASSERT_NE(matrix_product(s, left, right, {threads}), nullptr);
    release_work_matrices(s);
    const unsigned reads = files.calls(FileCall::read);
    ASSERT_GT(reads, threads);
    for (unsigned nth : {1u, reads / 2, reads}) {
      files.fail_at(nth, FileCall::read);
      EXPECT_EQ(matrix_product(s, left, right, {threads}), nullptr);
      EXPECT_TRUE(files.fired()) << nth;
      EXPECT_EQ(s.error.code, ErrorCode::overflow_file_fault);
      EXPECT_EQ(s.error.detail, failing);
      s.error = {};
      release_work_matrices(s);
      EXPECT_EQ(directory.file_count(), named_files + s.file_pool.size());
    }
  }
};

TEST_F(MatrixProductTest, EveryWayGivesTheTextbookBits) {
  struct Case {
    std::vector<uint32_t> left, right;
    uint32_t m, n, p;
  };
  // Shapes that are no multiple of a vector, a micro-panel, a tile or a
  // depth block; fewer rows than threads; one-dimensional operands as
  // columns; a depth of one; rows of the result too long for a tile to take
  // whole, whose tiles each pack their own columns of B; a B that many
  // threads share packed whole.
  const std::vector<Case> cases = {{{37, 53}, {53, 29}, 37, 53, 29},
                                   {{97, 260}, {260, 45}, 97, 260, 45},
                                   {{5, 600}, {600, 3}, 5, 600, 3},
                                   {{500, 70}, {70, 530}, 500, 70, 530},
                                   {{3, 40}, {40, 200}, 3, 40, 200},
                                   {{13, 1}, {1, 500}, 13, 1, 500},
                                   {{300}, {1, 70}, 300, 1, 70},
                                   {{60, 300}, {300}, 60, 300, 1},
                                   {{14, 30}, {30, 4500}, 14, 30, 4500},
                                   {{20, 300}, {300, 3000}, 20, 300, 3000}};
  for (const Case& c : cases) {
    const std::vector<double> a = operand_values(size_t{c.m} * c.n, 1);
    const std::vector<double> b = operand_values(size_t{c.n} * c.p, 2);
    const std::vector<uint64_t> expected = bits(reference_product(a, b, c.m, c.n, c.p));
    for (uint32_t limit : {std::numeric_limits<uint32_t>::max(), 0u}) {
      s.in_memory_limit = limit;
      ArrayRecord* left = named("a", c.left, a);
      ArrayRecord* right = named("b", c.right, b);
      for (VectorWidth width : supported_vector_widths()) {
        for (unsigned threads : {1u, 2u, 3u, 15u, 40u}) {
          ArrayRecord* product = matrix_product(s, *left, *right, {threads, width});
          ASSERT_NE(product, nullptr) << s.error.detail;
          EXPECT_EQ(product->dimension_sizes, (std::vector<uint32_t>{c.m, c.p}));
          EXPECT_EQ(bits(contents(*product)), expected)
              << c.m << " by " << c.n << " by " << c.p << ", in_memory_limit " << limit
              << ", vector width " << static_cast<int>(width) << ", " << threads << " threads";
          release_work_matrices(s);
        }
      }
      s.variables.delete_array("a");
      s.variables.delete_array("b");
    }
  }
}

// 500 by 500 is worth two threads where the machine has them.
TEST_F(MatrixProductTest, TheSizeOfAProductChoosesItsThreads) {
  const std::vector<double> a = operand_values(500 * 500, 1);
  const std::vector<uint64_t> expected = bits(reference_product(a, a, 500, 500, 500));
  s.in_memory_limit = 0;
  ArrayRecord* m = named("m", {500, 500}, a);
  ArrayRecord* square = multiply_arrays(s, *m, *m);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(bits(contents(*square)), expected);
}

TEST_F(MatrixProductTest, AFailedReadInAWorkerIsOneErrorAndTheResultGoes) {
  s.in_memory_limit = 0;
  const std::vector<double> values = operand_values(300 * 300, 3);
  ArrayRecord* m = named("m", {300, 300}, values);
  expect_each_failed_read_is_one_error(*m, *m, 4, "[m] can not be read from");
  EXPECT_EQ(bits(contents(*m)), bits(values));
}

// B on file, shared by 15 threads, which read it once among them; A in
// memory.
TEST_F(MatrixProductTest, AFailedReadOfASharedOperandIsOneErrorAndTheResultGoes) {
  s.in_memory_limit = std::numeric_limits<uint32_t>::max();
  ArrayRecord* a = named("a", {30, 300}, operand_values(30 * 300, 8));
  s.in_memory_limit = 0;
  const std::vector<double> values = operand_values(300 * 3000, 9);
  ArrayRecord* b = named("b", {300, 3000}, values);
  expect_each_failed_read_is_one_error(*a, *b, 15, "[b] can not be read from");
  EXPECT_EQ(bits(contents(*b)), bits(values));
}

TEST_F(MatrixProductTest, AFailedWriteInAWorkerIsOneErrorAndTheResultGoes) {
  s.in_memory_limit = 0;
  ArrayRecord* a = named("a", {200, 100}, operand_values(200 * 100, 4));
  ArrayRecord* b = named("b", {100, 700}, operand_values(100 * 700, 5));
  const size_t named_files = directory.file_count();
  files.fail_at(3, FileCall::write);
  EXPECT_EQ(matrix_product(s, *a, *b, {3}), nullptr);
  EXPECT_TRUE(files.fired());
  EXPECT_EQ(s.error.code, ErrorCode::overflow_file_fault);
  EXPECT_EQ(s.error.detail, "--INTERNAL WORK MATRIX-- can not be written to");
  release_work_matrices(s);
  EXPECT_EQ(directory.file_count(), named_files);
}

// What a product in a child process gave with its Nth allocation failing.
// A child starts worker threads of its own, with empty tile buffers, so
// every run meets every allocation of the workers as well as the caller's.
enum SweepOutcome {
  sound = 0,           // the product, or error 20 for memory and no result
  not_fired = 10,      // the run made fewer than N allocations
  wrong_error = 11,
  wrong_bits = 12,
  unsound_buffers = 13  // a later product failed or differed
};

TEST_F(MatrixProductTest, MemoryThatRunsOutInAnyThreadIsOneErrorAndTheBuffersStaySound) {
  s.in_memory_limit = 0;
  const std::vector<double> large = operand_values(300 * 300, 6);
  const std::vector<double> small = operand_values(120 * 120, 7);
  const std::vector<uint64_t> large_square = bits(reference_product(large, large, 300, 300, 300));
  const std::vector<uint64_t> small_square = bits(reference_product(small, small, 120, 120, 120));
  ArrayRecord* l = named("l", {300, 300}, large);
  ArrayRecord* m = named("m", {120, 120}, small);
  const size_t named_files = directory.file_count();
  // As the evaluator takes it: memory that runs out on the calling thread
  // throws, which it reports as the workers' failure is reported.
  auto square = [&](ArrayRecord& operand) {
    try {
      return matrix_product(s, operand, operand, {4});
    } catch (const std::bad_alloc&) {
      raise_out_of_memory(s);
      return static_cast<ArrayRecord*>(nullptr);
    }
  };
  // Warm, the threads have buffers for the small product, which the large
  // one must grow.
  auto run_child = [&](bool warm, unsigned nth) {
    if (warm && square(*m) == nullptr) return unsound_buffers;
    release_work_matrices(s);
    AllocationFaults faults;
    faults.fail_nth(nth);
    ArrayRecord* product = square(*l);
    faults.heal();
    SweepOutcome outcome = faults.fired() ? sound : not_fired;
    if (product == nullptr) {
      if (s.error.code != out_of_memory_error || s.error.detail != out_of_memory_detail)
        outcome = wrong_error;
    } else if (bits(contents(*product)) != large_square) {
      outcome = wrong_bits;
    }
    s.error = {};
    release_work_matrices(s);
    // The small product first: a buffer that failed to grow must not pass
    // for one of its old size.
    for (auto [operand, expected] : {std::pair{m, &small_square}, std::pair{l, &large_square}}) {
      product = square(*operand);
      if (product == nullptr || bits(contents(*product)) != *expected) outcome = unsound_buffers;
      release_work_matrices(s);
    }
    return outcome;
  };
  for (bool warm : {false, true}) {
    unsigned nth = 1;
    for (; nth < 5000; ++nth) {
      const pid_t child = ::fork();
      ASSERT_NE(child, -1);
      if (child == 0) {
        // Ended without the session's end, which removes the kept files.
        const int outcome = run_child(warm, nth);
        s.file_pool.clear();
        std::_Exit(outcome);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << "allocation " << nth << " ended the process";
      if (WEXITSTATUS(status) == not_fired) break;
      EXPECT_EQ(WEXITSTATUS(status), sound) << "allocation " << nth << (warm ? ", warm" : "");
      EXPECT_EQ(directory.file_count(), named_files) << "allocation " << nth;
    }
    // The caller's allocations and some of four workers' four buffers.
    EXPECT_GT(nth, 8u);
  }
}

// Every allocation of a worker's buffers fails, and B packed for all of
// them: the product is done again on the calling thread, with the same
// bits, where that thread's buffers already have room for it; where they
// must grow too, the memory is reported.
TEST_F(MatrixProductTest, MemoryThatRunsOutForTheThreadsLeavesTheProductToOne) {
  s.in_memory_limit = 0;
  const std::vector<double> values = operand_values(300 * 300, 8);
  const std::vector<uint64_t> expected = bits(reference_product(values, values, 300, 300, 300));
  ArrayRecord* m = named("m", {300, 300}, values);
  const size_t named_files = directory.file_count();
  // A worker's first tile takes at least this much for its sums: a band of
  // 78 rows of 300, 187,200 bytes, or one of the smallest tiles whole;
  // nothing else the product allocates comes near.
  constexpr size_t fails_from = std::min<size_t>(150000, blocking.sums_budget() * sizeof(double));
  for (bool warm : {true, false}) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      give_back_tile_buffers();
      if (warm && matrix_product(s, *m, *m, {1}) == nullptr) std::_Exit(1);
      release_work_matrices(s);
      AllocationFaults faults;
      faults.fail_from_size(fails_from);
      ArrayRecord* product = nullptr;
      try {
        product = matrix_product(s, *m, *m, {4});
      } catch (const std::bad_alloc&) {
        std::_Exit(2);  // the calling thread's own allocations are not what this is about
      }
      faults.heal();
      int outcome = faults.fired() ? 0 : 3;
      if (warm && (product == nullptr || bits(contents(*product)) != expected)) outcome = 4;
      if (!warm && (product != nullptr || s.error.code != out_of_memory_error ||
                    s.error.detail != out_of_memory_detail))
        outcome = 5;
      s.error = {};
      release_work_matrices(s);
      // Ended without the session's end, which removes the kept files.
      s.file_pool.clear();
      std::_Exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << (warm ? "warm" : "cold");
    EXPECT_EQ(directory.file_count(), named_files);
  }
}

void flush_marker() { (void)!::write(STDERR_FILENO, "flushed;", 8); }

using MatrixProductDeathTest = MatrixProductTest;

// Every operand lives in a file, which the trap handler removes with the
// result's; the parent finds the scratch directory empty.
TEST_F(MatrixProductDeathTest, AnOverflowInAWorkerEndsTheRunWithItsMessage) {
  std::vector<double> one_a(200 * 200, 1.0), one_b(200 * 200, 1.0), huge(200 * 200, 1e200);
  one_a[150 * 200 + 3] = 1e200;
  one_b[3 * 200 + 170] = 1e200;
  // One element overflows, or every element in every thread at once.
  for (const auto& [a, b] : {std::pair{&one_a, &one_b}, std::pair{&huge, &huge}}) {
    EXPECT_EXIT(
        {
          set_trap_flush(flush_marker);
          install_fp_traps();
          s.in_memory_limit = 0;
          matrix_product(s, *named("a", {200, 200}, *a), *named("b", {200, 200}, *b), {4});
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "^flushed;Floating point error: Overflow\\.$");
    EXPECT_EQ(directory.file_count(), 0u);
  }
}

// The written loop's first fault decides, on any number of threads: for
// element after element in storage order, j ascending, A(i, j) is read,
// then B(j, k), then their product is formed and added. Operands of 400 by
// 1100 and 1100 by 400 on file, damaged by a cut of a file (no element
// from the cut on can be read) and by values whose product or sum traps.
// Positions are 0-based. The run ends with a trap's message, status 3, or
// goes on with the error, whose detail the case writes.
TEST_F(MatrixProductDeathTest, TheFirstFaultOfTheWrittenLoopDecides) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Damage {
    char array;           // 'a' or 'b'
    uint32_t position;    // of an element set to `value`
    double value;
  };
  struct Case {
    std::vector<Damage> values;
    uint32_t cut_a, cut_b;  // elements left in each file; UINT32_MAX for no cut
    int status;
    const char* message;
  };
  constexpr uint32_t whole = UINT32_MAX;
  const std::vector<Case> cases = {
      // B(600, 0) is read while R(0, 0) is formed, long before R(399, 399)
      // overflows.
      {{{'a', 399 * 1100, 1e300}, {'b', 399, 1e300}}, whole, 600 * 400, 0,
       "^\\[b\\] can not be read from$"},
      // Every row reads all of B, but a cut of A spares the rows before it,
      // and an element the elements after it.
      {{{'a', 399 * 1100, 1e300}, {'b', 0, 1e300}}, 399 * 1100 + 500, whole, 3,
       "^Floating point error: Overflow\\.$"},
      {{{'a', 5 * 1100, 1e300}, {'b', 7, 1e300}}, 390 * 1100, whole, 3,
       "^Floating point error: Overflow\\.$"},
      // Both operands cut: A(0, 700) would be read after B(600, 0).
      {{}, 700, 600 * 400, 0, "^\\[b\\] can not be read from$"},
      {{}, 500, 600 * 400, 0, "^\\[a\\] can not be read from$"},
      // Of two traps, the earlier element's, whichever thread meets which.
      {{{'a', 2 * 1100 + 9, inf}, {'a', 300 * 1100, 1e300}, {'b', 5, 1e300}}, whole, whole, 3,
       "^Floating point error: Domain\\.$"},
      {{{'a', 2 * 1100 + 9, inf}, {'a', 1 * 1100, 1e300}, {'b', 5, 1e300}}, whole, whole, 3,
       "^Floating point error: Overflow\\.$"},
      // Within an element, j ascending: an overflow in the product at j = 3
      // comes before the invalid 0 times infinity at j = 8, and an invalid
      // sum of infinities of both signs before a later overflow.
      {{{'a', 3, 1e300}, {'b', 3 * 400, 1e300}, {'a', 8, inf}}, whole, whole, 3,
       "^Floating point error: Overflow\\.$"},
      {{{'a', 1, inf}, {'a', 2, -inf}, {'b', 400, 1}, {'b', 800, 1}, {'a', 9, 1e300},
        {'b', 9 * 400, 1e300}},
       whole, whole, 3, "^Floating point error: Domain\\.$"},
  };
  for (const Case& c : cases) {
    std::vector<double> a(400 * 1100, 1.0), b(1100 * 400, 0.0);
    for (const Damage& d : c.values) (d.array == 'a' ? a : b)[d.position] = d.value;
    for (unsigned threads : {1u, 4u, 15u}) {
      EXPECT_EXIT(
          {
            install_fp_traps();
            s.in_memory_limit = 0;
            ArrayRecord* left = named("a", {400, 1100}, a);
            ArrayRecord* right = named("b", {1100, 400}, b);
            for (auto [record, cut] : {std::pair{left, c.cut_a}, std::pair{right, c.cut_b}}) {
              if (cut != whole)
                (void)!::truncate(record->overflow_file->path().c_str(), off_t{cut} * 8);
            }
            if (matrix_product(s, *left, *right, {threads}) == nullptr)
              std::fprintf(stderr, "%s", s.error.detail.c_str());
            std::_Exit(0);
          },
          ::testing::ExitedWithCode(c.status), c.message)
          << threads << " threads, case " << (&c - cases.data());
    }
  }
}

}  // namespace
}  // namespace gridwork
