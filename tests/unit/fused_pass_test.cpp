// Element-wise statements computed in one pass against the same work done
// operator by operator, one statement for each operator: the same bits,
// the same maths reports in the same order, the same errors, with the
// arrays in memory and on file (blocks crossed), and one work-matrix file
// for the whole statement where nothing reports.
#include "eval/fused_pass.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "storage/element_storage.h"
#include "test_session.h"

namespace gridwork {
namespace {

enum class Course { one_pass, reports, error_5, values_go_on };

struct Case {
  std::string fused;               // one statement into f
  std::vector<std::string> steps;  // the same into u, one operator a statement
  Course course = Course::one_pass;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"f = sin(sqrt((sin(sqrt((a*0.000001+a)/3))+sqrt((a*0.000001+a)/3))*2.5))/7",
       {"u = a*0.000001", "u = u + a", "u = u / 3", "t = sqrt(u)", "t = sin(t)", "u = sqrt(u)",
        "u = t + u", "u = u*2.5", "u = sqrt(u)", "u = sin(u)", "u = u / 7"}},
      {"f = -b*2 + a/3 - b", {"u = -b", "u = u*2", "t = a/3", "u = u + t", "u = u - b"}},
      {"f = 0.5*(a + b)*3 - (b - a)/7",
       {"u = a + b", "u = 0.5*u", "u = u*3", "t = b - a", "t = t/7", "u = u - t"}},
      {"f = abs(b) + floor(b) - ceil(b) + arctan(b) + hyptan(b*0.01)",
       {"u = abs(b)", "t = floor(b)", "u = u + t", "t = ceil(b)", "u = u - t", "t = arctan(b)",
        "u = u + t", "t = b*0.01", "t = hyptan(t)", "u = u + t"}},
      {"f = mod(b, 3) + log_b(2, a) + arctan4(1, 2)*b",
       {"u = mod(b, 3)", "t = log_b(2, a)", "u = u + t", "t = arctan4(1, 2)*b", "u = u + t"}},
      {"f = a*x^2 - b/x + a*(x - 1)*-x",
       {"u = a*x^2", "t = b/x", "u = u - t", "t = a*(x - 1)", "t = t*-x", "u = u + t"}},
      {"f = exp(b*0.01) + cos(a) - tan(a*0.1) + hypsin(b*0.001) + hypcos(b*0.001)",
       {"u = b*0.01", "u = exp(u)", "t = cos(a)", "u = u + t", "t = a*0.1", "t = tan(t)",
        "u = u - t", "t = b*0.001", "t = hypsin(t)", "u = u + t", "t = b*0.001", "t = hypcos(t)",
        "u = u + t"}},
      {"f = cosec(a) + sec(a) - cotan(a) + log(a)",
       {"u = cosec(a)", "t = sec(a)", "u = u + t", "t = cotan(a)", "u = u - t", "t = log(a)",
        "u = u + t"}},
      {"f = arccos(b*0.0001) + arcsin(b*0.0001)*(2^0.5 - (-2)^3)",
       {"u = b*0.0001", "u = arccos(u)", "t = b*0.0001", "t = arcsin(t)", "t = t*(2^0.5 - (-2)^3)",
        "u = u + t"}},
      {"f = (a + a)/x/x - a", {"u = a + a", "u = u/x", "u = u/x", "u = u - a"}},
      // What the routines report on, in their order, operator by operator.
      {"f = sqrt(b) + a", {"u = sqrt(b)", "u = u + a"}, Course::reports},
      {"f = ln(a - a) + log(b) + a",
       {"u = a - a", "u = ln(u)", "t = log(b)", "u = u + t", "u = u + a"},
       Course::reports},
      {"f = exp(a) - exp(b)", {"u = exp(a)", "t = exp(b)", "u = u - t"}, Course::reports},
      {"f = sin(a*1e16) + cos(b*1e16)",
       {"u = a*1e16", "u = sin(u)", "t = b*1e16", "t = cos(t)", "u = u + t"},
       Course::reports},
      {"f = a*(-8)^(1/3) + arctan4(0, 0)*b",
       {"u = a*(-8)^(1/3)", "t = arctan4(0, 0)*b", "u = u + t"},
       Course::reports},
      {"f = sqrt(b)/z + a", {"u = sqrt(b)", "u = u/z"}, Course::error_5},
      {"f = (a - a)/z", {"u = a - a", "u = u/z"}, Course::error_5},
      // What the traps catch when they are on: here the values go on, as
      // they do operator by operator.
      {"f = log_b(1, a) + a", {"u = log_b(1, a)", "u = u + a"}, Course::values_go_on},
      {"f = a*1e300*1e300 - a", {"u = a*1e300", "u = u*1e300", "u = u - a"}, Course::values_go_on},
      {"f = cotan(a - a) + a", {"u = a - a", "u = cotan(u)", "u = u + a"}, Course::values_go_on},
  };
  return table;
}

// Positive values of many sizes for a; for b, values of both signs, zeros
// of both signs and a subnormal number.
std::vector<double> values_of_a(uint32_t n) {
  std::vector<double> values(n);
  for (uint32_t p = 0; p < n; ++p)
    values[p] = 0.25 + (p % 1000) * 0.731 + std::ldexp(1.0, static_cast<int>(p % 64) - 32);
  return values;
}
std::vector<double> values_of_b(uint32_t n) {
  std::vector<double> values(n);
  for (uint32_t p = 0; p < n; ++p)
    values[p] = (p % 3 == 0 ? -1.0 : 1.0) * ((p % 5000) * 1.37 + 0.1);
  values[1] = -0.0;
  values[n / 2] = DBL_MIN / 4;
  values[n - 2] = 0.0;
  values[n - 3] = 6000.0;  // whose exp overflows, however few the values
  return values;
}

uint64_t bits(double value) {
  uint64_t b;
  std::memcpy(&b, &value, sizeof b);
  return b;
}

class FusedPassTest : public SessionTest, public ::testing::WithParamInterface<bool> {
 protected:
  void make(const std::string& name, const std::vector<double>& values) {
    ArrayRecord* array =
        s.variables.insert_array(s, name, 1, {static_cast<uint32_t>(values.size())});
    ASSERT_NE(array, nullptr);
    ElementHandle file = open_elements(s, *array, AccessMode::write);
    ASSERT_TRUE(file.write(0, values.data(), static_cast<uint32_t>(values.size())));
    ASSERT_TRUE(file.close());
  }
  std::vector<uint64_t> bits_of(const std::string& name) {
    ArrayRecord* array = s.variables.find_array(name);
    std::vector<double> values(array->element_count);
    ElementHandle file = open_elements(s, *array, AccessMode::read);
    EXPECT_TRUE(file.read(0, values.data(), array->element_count));
    std::vector<uint64_t> all;
    for (double value : values) all.push_back(bits(value));
    return all;
  }
  // What the statement printed, and what went to the error stream.
  std::pair<std::string, std::string> run_reporting(const std::string& text) {
    err.str("");
    std::string printed = run(text);
    return {printed, err.str()};
  }
};

// On file the arrays are three blocks and a bit long, in memory one block.
TEST_P(FusedPassTest, GivesTheBitsReportsAndErrorsOfOneOperatorAtATime) {
  const bool on_file = GetParam();
  const uint32_t n = on_file ? 3 * block_elements + 5 : 200;
  if (on_file) s.in_memory_limit = 0;
  make("a", values_of_a(n));
  make("b", values_of_b(n));
  for (const char* name : {"f", "u", "t"}) make(name, std::vector<double>(n, 7.0));
  run("x = 3");
  run("z = 0");
  const size_t files_before = file_count();
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.fused);
    run("f = a*0");  // a known value, which a failed statement leaves
    const std::vector<uint64_t> before = bits_of("f");
    // The result's file is made, not taken from the files kept.
    s.file_pool.clear();
    files.reset_counts();
    err.str("");
    out.str("");
    s.lines.statement_buffer = c.fused;
    s.driver.statement_complete = true;
    run_unit(s, c.fused);
    const ErrorCode error = s.error.code;
    s.error.code = ErrorCode::none;
    const std::string reports = err.str();
    const unsigned files_made = files.calls(FileCall::create);

    std::string step_reports;
    for (const std::string& step : c.steps) step_reports += run_reporting(step).second;
    EXPECT_EQ(reports, step_reports);
    if (c.course == Course::error_5) {
      EXPECT_EQ(error, ErrorCode::divide_by_zero);
      EXPECT_EQ(bits_of("f"), before);
      continue;
    }
    EXPECT_EQ(error, ErrorCode::none);
    EXPECT_EQ(!reports.empty(), c.course == Course::reports);
    EXPECT_EQ(bits_of("f"), bits_of("u"));
    // Made once, and handed over to f.
    if (on_file && c.course == Course::one_pass) {
      EXPECT_EQ(files_made, 1u);
    }
  }
  EXPECT_EQ(file_count(), files_before + s.file_pool.size());
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndOnFile, FusedPassTest, ::testing::Bool());

using FusedReadFailureTest = FusedPassTest;

// A read or an open that fails once in the pass fails again where the
// operators one by one meet it: after the report of the square root over
// the whole of c, whose last element alone reports. The single value x is
// read before the pass's blocks, the arrays c and a block by block.
TEST_F(FusedReadFailureTest, AFailureInThePassComesAgainAfterTheOperatorsBefore) {
  struct FailureCase {
    const char* statement;
    unsigned nth;
    FileCall kind;
    const char* message;
  };
  const FailureCase failure_cases[] = {
      // The fourth read is a's second block.
      {"f = sqrt(c)*2 + a", 4, FileCall::read,
       "Memory overflow file for [a] can not be read from."},
      // c opens first, then a.
      {"f = sqrt(c)*2 + a", 2, FileCall::open, "Memory overflow file for [a] not found."},
      {"f = sqrt(c)*x + a", 1, FileCall::read,
       "Memory overflow file for [x] can not be read from."},
      {"f = sqrt(c)*x + a", 1, FileCall::open, "Memory overflow file for [x] not found."},
  };
  const uint32_t n = 3 * block_elements + 5;
  s.in_memory_limit = 0;
  make("a", values_of_a(n));
  std::vector<double> c(n, 1.0);
  c.back() = -1.0;
  make("c", c);
  make("f", std::vector<double>(n, 7.0));
  make("x", {3.0});
  const std::string sqrt_reports = run_reporting("u = sqrt(c)").second;
  ASSERT_FALSE(sqrt_reports.empty());
  const size_t files_before = file_count();

  for (const FailureCase& failure : failure_cases) {
    SCOPED_TRACE(failure.message);
    const std::vector<uint64_t> before = bits_of("f");
    // The result's file is made, not taken from the files kept, so that the
    // opens counted are the operands'.
    s.file_pool.clear();
    files.fail_at(failure.nth, failure.kind);
    const auto [printed, reports] = run_reporting(failure.statement);
    EXPECT_TRUE(files.fired());
    EXPECT_EQ(reports, sqrt_reports);
    EXPECT_NE(printed.find(failure.message), std::string::npos) << printed;
    EXPECT_EQ(bits_of("f"), before);
    EXPECT_EQ(file_count(), files_before + s.file_pool.size());

    // Kept for that statement only.
    EXPECT_EQ(run_reporting("f = a*x + a"), std::make_pair(std::string(), std::string()));
  }
}

}  // namespace
}  // namespace gridwork
