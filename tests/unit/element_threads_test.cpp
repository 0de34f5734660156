// Element-wise statements over arrays of several blocks computed on worker
// threads against the same statements on one thread: the same bits, the
// same maths reports in the same order, the same output and errors, with
// the arrays in memory and on file, and where an operand's file ends early.
// The threads are forced on arrays far below the size that takes them.
#include "eval/element_threads.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_session.h"
#include "interrupts_caught.h"
#include "platform/fp_traps.h"
#include "storage/element_storage.h"
#include "storage/overflow_file.h"

namespace gridwork {
namespace {

// Eight blocks and a bit: three threads take ranges of three blocks.
constexpr uint32_t n = 8 * block_elements + 3;
constexpr unsigned threads = 3;

// Operators one at a time and in one pass, functions that report in a
// later range only, at a range's first element, or everywhere, and the
// errors an operation raises before any element is computed.
const std::vector<std::string>& statements() {
  static const std::vector<std::string> table = {
      "f = a + b",
      "f = a - a",
      "f = b*3",
      "f = 3*b",
      "f = b/7",
      "f = a/a",
      "f = -b",
      "f = sin(b)",
      "f = sqrt(a)",
      "f = sqrt(b)",
      "f = ln(c)",
      "f = log_b(2, c)",
      "f = mod(b, 3)",
      "f = exp(c)",
      "f = c*1e300*1e300",
      "f = sqrt(c) + a",
      "f = sin(sqrt((sin(sqrt((a*0.000001+a)/3))+sqrt((a*0.000001+a)/3))*2.5))/7",
      "f = -b*2 + a/3 - b",
      "f = cotan(a - a) + a",
      "f = a/z",
      "f = sqrt(c)/z + a",
      "f = a + x",
  };
  return table;
}

std::vector<double> values_of_a() {
  std::vector<double> values(n);
  for (uint32_t p = 0; p < n; ++p)
    values[p] = 0.25 + (p % 1000) * 0.731 + std::ldexp(1.0, static_cast<int>(p % 64) - 32);
  return values;
}
std::vector<double> values_of_b() {
  std::vector<double> values(n);
  for (uint32_t p = 0; p < n; ++p)
    values[p] = (p % 3 == 0 ? -1.0 : 1.0) * ((p % 5000) * 1.37 + 0.1);
  return values;
}
// Positive but in the second and third ranges, the first of these at
// the start of a range; one element large enough to overflow exp and a
// product with 1e300.
std::vector<double> values_of_c() {
  std::vector<double> values(n);
  for (uint32_t p = 0; p < n; ++p) values[p] = 1.0 + (p % 777) * 0.5;
  values[3 * block_elements] = -2.0;
  values[4 * block_elements + 7] = 0.0;
  values[6 * block_elements + 1] = -3.0;
  values[7 * block_elements + 2] = 1e10;
  return values;
}

uint64_t bits(double value) {
  uint64_t b;
  std::memcpy(&b, &value, sizeof b);
  return b;
}

// What one statement gave: its output, its reports, its error and f.
struct Outcome {
  std::string printed;
  std::string reports;
  std::vector<uint64_t> f;
  bool operator==(const Outcome&) const = default;
};

class ElementThreads : public SessionTest {
 protected:
  ~ElementThreads() override { set_element_threading(0, 0); }

  void make(const std::string& name, const std::vector<double>& values) {
    ArrayRecord* array = s.variables.insert_array(s, name, 1, {n});
    ASSERT_NE(array, nullptr);
    ElementHandle file = open_elements(s, *array, AccessMode::write);
    ASSERT_TRUE(file.write(0, values.data(), n));
    ASSERT_TRUE(file.close());
  }
  void make_arrays(bool on_file) {
    s.in_memory_limit = on_file ? 0 : n;
    make("a", values_of_a());
    make("b", values_of_b());
    make("c", values_of_c());
    make("f", std::vector<double>(n, 7.0));
    run("x = 3");
    run("z = 0");
  }
  std::vector<uint64_t> bits_of_f() {
    std::vector<double> values(n);
    ElementHandle file = open_elements(s, *s.variables.find_array("f"), AccessMode::read);
    EXPECT_TRUE(file.read(0, values.data(), n));
    std::vector<uint64_t> all;
    for (double value : values) all.push_back(bits(value));
    return all;
  }
  // The statement on `on_threads` threads, from f's known value on, with
  // the nth call of a kind failing when `fault` is given.
  Outcome run_on(unsigned on_threads, const std::string& statement,
                 std::optional<std::pair<unsigned, FileCall>> fault = std::nullopt) {
    set_element_threading(on_threads > 1 ? 1 : UINT32_MAX, on_threads);
    run("f = 0*a");
    if (fault) files.fail_at(fault->first, fault->second);
    err.str("");
    Outcome outcome;
    outcome.printed = run(statement);
    outcome.reports = err.str();
    outcome.f = bits_of_f();
    return outcome;
  }
};

class ElementThreadsTest : public ElementThreads, public ::testing::WithParamInterface<bool> {};

TEST_P(ElementThreadsTest, GiveWhatOneThreadGives) {
  make_arrays(GetParam());
  const size_t files_before = file_count();
  for (const std::string& statement : statements()) {
    SCOPED_TRACE(statement);
    const Outcome alone = run_on(1, statement);
    EXPECT_EQ(run_on(threads, statement), alone);
    EXPECT_EQ(file_count(), files_before + s.file_pool.size());
  }
}

// a's file ends within its sixth block, in the second range: the elements
// before that end are computed, with their reports, and the read error
// comes after them, as on one thread.
INSTANTIATE_TEST_SUITE_P(InMemoryAndOnFile, ElementThreadsTest, ::testing::Bool());

TEST_F(ElementThreads, StopAtAFileThatEndsEarlyAsOneThreadDoes) {
  make_arrays(true);
  const ArrayRecord& a = *s.variables.find_array("a");
  std::filesystem::resize_file(a.overflow_file->path(),
                               uint64_t{5 * block_elements + 11} * sizeof(double));
  for (const char* statement : {"f = a*2", "f = sin(a)", "f = sqrt(c) + a", "f = ln(c) + a"}) {
    SCOPED_TRACE(statement);
    const Outcome alone = run_on(1, statement);
    EXPECT_NE(alone.printed.find("Memory overflow file for [a] can not be read from."),
              std::string::npos)
        << alone.printed;
    EXPECT_EQ(run_on(threads, statement), alone);
  }
}

// A read or a write of a thread that fails once is met by the statement
// as one thread meets it: the same error, f untouched, no file left. (No
// element reports: the reports before the error depend on where it comes.)
TEST_F(ElementThreads, AMoveOfAThreadThatFailsOnceFailsTheStatement) {
  make_arrays(true);
  const size_t files_before = file_count();
  for (FileCall call : {FileCall::read, FileCall::write}) {
    for (const char* statement : {"f = sin(a)", "f = a*2", "f = sin(a)*2 + a"}) {
      const Outcome alone = run_on(1, statement, {{1, call}});
      ASSERT_TRUE(files.fired());
      ASSERT_NE(alone.printed.find("ERROR ON LINE 1:"), std::string::npos) << alone.printed;
      for (unsigned nth : {1u, 2u, 3u}) {
        SCOPED_TRACE(std::string(statement) + (call == FileCall::read ? ", read " : ", write ") +
                     std::to_string(nth));
        EXPECT_EQ(run_on(threads, statement, {{nth, call}}), alone);
        EXPECT_TRUE(files.fired());
        EXPECT_EQ(file_count(), files_before);
      }
    }
  }
}

// The reports made before a trap, written out as the program writes out
// its output before the trap's message.
const std::ostringstream* reports_before_trap = nullptr;
void write_out_reports() {
  const std::string text = reports_before_trap->str();
  (void)!::write(STDERR_FILENO, text.data(), text.size());
}

// The square root reports twice over the whole array, in the second and
// third ranges; then the product traps in the third range's last block.
using ElementThreadsDeathTest = ElementThreads;

TEST_F(ElementThreadsDeathTest, TrapAtTheFirstTrappingElementAfterTheReportsBeforeIt) {
  for (unsigned on_threads : {1u, threads}) {
    SCOPED_TRACE(on_threads);
    EXPECT_EXIT(
        {
          make_arrays(true);
          set_element_threading(on_threads > 1 ? 1 : UINT32_MAX, on_threads);
          reports_before_trap = &err;
          set_trap_flush(write_out_reports);
          install_fp_traps();
          run("f = sqrt(c) + c*1e300");
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(3),
        "^sqrt: DOMAIN error\nsqrt: DOMAIN error\nFloating point error: Overflow\\.$");
  }
}

// The real file system, with a Ctrl-C typed during the fourth read once
// armed: on one thread or on another, the program's thread takes it.
class InterruptingReads : public FileSystem {
 public:
  void arm() { reads_ = 0; }
  std::size_t read(void* buffer, std::size_t bytes, std::FILE* file) override {
    count_read();
    return FileSystem::read(buffer, bytes, file);
  }
  std::size_t read_at(void* buffer, std::size_t bytes, std::FILE* file, uint64_t offset) override {
    count_read();
    return FileSystem::read_at(buffer, bytes, file, offset);
  }

 private:
  void count_read() {
    if (++reads_ == 4) ::kill(::getpid(), SIGINT);
  }
  std::atomic<unsigned> reads_{4};
};

TEST(ElementThreadsInterruptTest, ACtrlCStopsAPassAsOnOneThread) {
  for (unsigned on_threads : {1u, threads}) {
    SCOPED_TRACE(on_threads);
    ScratchDirectory directory("element-interrupt");
    InterruptingReads files;
    std::istringstream in;
    std::ostringstream out, err;
    Session s{in, out, err, files};
    s.in_memory_limit = 0;
    for (const char* name : {"a", "f"})
      ASSERT_NE(s.variables.insert_array(s, name, 1, {n}), nullptr);
    set_element_threading(on_threads > 1 ? 1 : UINT32_MAX, on_threads);
    {
      InterruptsCaught caught;
      files.arm();
      s.lines.statement_buffer = "f = sin(a)";
      s.driver.statement_complete = true;
      run_unit(s, "f = sin(a)");
      report_error(s, 1);
    }
    set_element_threading(0, 0);
    // The line end ends the "^C" the terminal has echoed.
    EXPECT_EQ(out.str(), "\nERROR ON LINE 1:\nInterrupted.\n");
    EXPECT_EQ(directory.file_count(), 2u);
  }
}

// A thread's rooms serve its next pass, and rooms taken while others are
// held, as by the calling thread's own pass when no thread starts, are
// rooms of their own.
TEST(ThreadBlocksTest, RoomsServeTheNextPassAndNeverTwoHoldersAtOnce) {
  double* first = nullptr;
  double* second = nullptr;
  {
    ThreadBlocks pass;
    first = pass.take(block_elements);
    second = pass.take(block_elements);
    EXPECT_NE(first, second);
    ThreadBlocks inner;
    double* inner_room = inner.take(block_elements);
    EXPECT_NE(inner_room, first);
    EXPECT_NE(inner_room, second);
  }
  ThreadBlocks next;
  EXPECT_EQ(next.take(block_elements), first);
  EXPECT_EQ(next.take(3), second);
}

}  // namespace
}  // namespace gridwork
