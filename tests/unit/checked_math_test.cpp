// The checked maths wrappers: every fault gives its one report line and its
// substitute value, and no call leaves an invalid, division-by-zero or
// overflow flag behind, so none could set off a trap in the real program.
#include "numerics/checked_math.h"

#include <fenv.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fp_traps.h"
#include "session.h"
#include "test_session.h"

namespace gridwork {
namespace {

// One table of cases feeds three passes over the checked routines. The first runs each case with
// traps masked and compares value, error stream and flags. The second runs the same rows through
// HeldMaths, which notes a fault in a bool instead of writing a report. The third repeats the
// calls in a child process with the traps on, where reaching the end is the proof. NaN arguments
// have a test of their own. Underflow and inexact are outside this mask, so a routine may raise
// them freely.
constexpr int trapped = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The label is more than a message: held() picks the routine by its first word, so every label
// must begin with the routine's name followed by a blank.
struct Case {
  const char* label;
  std::function<double(Session&, double, double)> call;
  // In call order, not by mathematical role: for atan2 the field x carries the ordinate. "atan2 of
  // 0, -1" is therefore atan2(y = 0, x = -1), which is pi.
  double x, y;         // the arguments; y only for the two-argument routines
  double expected;     // compared bit for bit, or NaN for a NaN
  // Compared with the whole stream, newline included, so a second report or a stray character
  // fails the case.
  const char* report;  // the expected error stream, "" for none
};

// These adapters give one- and two-argument routines the same signature, so that one table can
// hold them all; the one-argument ones ignore the last parameter.
double acos_(Session& s, double x, double) { return checked_acos(s, x); }
double asin_(Session& s, double x, double) { return checked_asin(s, x); }
double atan2_(Session& s, double y, double x) { return checked_atan2(s, y, x); }
double exp_(Session& s, double x, double) { return checked_exp(s, x); }
double cosh_(Session& s, double x, double) { return checked_cosh(s, x); }
double sinh_(Session& s, double x, double) { return checked_sinh(s, x); }
double log_(Session& s, double x, double) { return checked_log(s, x); }
double log10_(Session& s, double x, double) { return checked_log10(s, x); }
double sin_(Session& s, double x, double) { return checked_sin(s, x); }
double cos_(Session& s, double x, double) { return checked_cos(s, x); }
double tan_(Session& s, double x, double) { return checked_tan(s, x); }
double sqrt_(Session& s, double x, double) { return checked_sqrt(s, x); }
double pow_(Session& s, double x, double y) { return checked_pow(s, x, y); }

// The library's own result at run time: the compiler's folding of a
// constant call may round differently.
using Unary = double (*)(double);
using Binary = double (*)(double, double);
// The casts Unary(...) and Binary(...) in the table choose the double overload of the std
// function, and with it the overload of this helper.
double library(Unary routine, double x) {
  volatile double argument = x;
  return routine(argument);
}
double library(Binary routine, double x, double y) {
  volatile double first = x;
  volatile double second = y;
  return routine(first, second);
}

// The largest argument whose exponential is finite, and the next double.
const double exp_edge = std::bit_cast<double>(uint64_t{0x40862E42FEFA39EF});
// Initialised after exp_edge because it stands below it: dynamic initialisation within a file goes
// from top to bottom. Swapping the two would take the neighbour of zero.
const double past_exp_edge = std::nextafter(exp_edge, inf);

// Built at the first call, so the library's results are computed then, under whatever trap mask is
// in force. A new row's expected value must not raise a trapped flag itself.
const std::vector<Case>& cases() {
  // Rows sit in pairs on both sides of a limit. 2^1023 is finite and 2^1024 overflows; sin accepts
  // 2^53 - 1 and refuses 2^53. An overflowing pow takes its sign from the parity of the exponent:
  // -10 to 401 gives -DBL_MAX, -10 to 400 gives DBL_MAX. exp of -720 would be a subnormal near
  // 2e-313 and must come out as 0, whereas pow of 2 to -1074 must keep its subnormal result.
  static const std::vector<Case> table = {
      {"acos above 1", acos_, 2, 0, 0.0, "acos: DOMAIN error\n"},
      {"acos below -1", acos_, -1.5, 0, 0.0, "acos: DOMAIN error\n"},
      {"acos of 1", acos_, 1, 0, 0.0, ""},
      {"acos of 0.5", acos_, 0.5, 0, library(Unary(std::acos), 0.5), ""},
      {"asin just above 1", asin_, std::nextafter(1.0, 2.0), 0, 0.0, "asin: DOMAIN error\n"},
      {"asin of -inf", asin_, -inf, 0, 0.0, "asin: DOMAIN error\n"},
      {"asin of -1", asin_, -1, 0, library(Unary(std::asin), -1.0), ""},
      {"sqrt of -4", sqrt_, -4, 0, 0.0, "sqrt: DOMAIN error\n"},
      {"sqrt of -inf", sqrt_, -inf, 0, 0.0, "sqrt: DOMAIN error\n"},
      {"sqrt of -0", sqrt_, -0.0, 0, -0.0, ""},
      {"sqrt of 2", sqrt_, 2, 0, library(Unary(std::sqrt), 2.0), ""},
      {"log of 0", log_, 0, 0, -DBL_MAX, "log: SING error\n"},
      {"log of -0", log_, -0.0, 0, -DBL_MAX, "log: SING error\n"},
      {"log of -1", log_, -1, 0, -DBL_MAX, "log: DOMAIN error\n"},
      {"log of -inf", log_, -inf, 0, -DBL_MAX, "log: DOMAIN error\n"},
      {"log of 8", log_, 8, 0, library(Unary(std::log), 8.0), ""},
      {"log10 of 0", log10_, 0, 0, -DBL_MAX, "log10: SING error\n"},
      {"log10 of -5", log10_, -5, 0, -DBL_MAX, "log10: DOMAIN error\n"},
      {"log10 of 1000", log10_, 1000, 0, 3.0, ""},
      {"atan2 of 0, 0", atan2_, 0, 0, 0.0, "atan2: DOMAIN error\n"},
      {"atan2 of -0, -0", atan2_, -0.0, -0.0, 0.0, "atan2: DOMAIN error\n"},
      {"atan2 of 0, -1", atan2_, 0, -1, library(Binary(std::atan2), 0.0, -1.0), ""},
      {"atan2 of tiny over huge", atan2_, 1e-300, 1e300, 0.0, ""},
      {"exp of 1000", exp_, 1000, 0, DBL_MAX, "exp: OVERFLOW error\n"},
      {"exp at its edge", exp_, exp_edge, 0, library(Unary(std::exp), exp_edge), ""},
      {"exp past its edge", exp_, past_exp_edge, 0, DBL_MAX, "exp: OVERFLOW error\n"},
      {"exp of inf", exp_, inf, 0, DBL_MAX, "exp: OVERFLOW error\n"},
      {"exp of -708", exp_, -708, 0, library(Unary(std::exp), -708.0), ""},
      {"exp below the normal range", exp_, -720, 0, 0.0, ""},
      {"exp of -1000", exp_, -1000, 0, 0.0, ""},
      {"exp of -inf", exp_, -inf, 0, 0.0, ""},
      {"cosh of 711", cosh_, 711, 0, DBL_MAX, "cosh: OVERFLOW error\n"},
      {"cosh of -711", cosh_, -711, 0, DBL_MAX, "cosh: OVERFLOW error\n"},
      {"cosh of -inf", cosh_, -inf, 0, DBL_MAX, "cosh: OVERFLOW error\n"},
      {"cosh of 710.4", cosh_, 710.4, 0, library(Unary(std::cosh), 710.4), ""},
      {"sinh of -711", sinh_, -711, 0, -DBL_MAX, "sinh: OVERFLOW error\n"},
      {"sinh of 1000", sinh_, 1000, 0, DBL_MAX, "sinh: OVERFLOW error\n"},
      {"sinh of -710.4", sinh_, -710.4, 0, library(Unary(std::sinh), -710.4), ""},
      {"sin of 2^53", sin_, 0x1p53, 0, 0.0, "sin: TLOSS error\n"},
      {"sin below 2^53", sin_, 0x1p53 - 1, 0, library(Unary(std::sin), 0x1p53 - 1), ""},
      {"cos of -2^53", cos_, -0x1p53, 0, 0.0, "cos: TLOSS error\n"},
      {"cos of inf", cos_, inf, 0, 0.0, "cos: TLOSS error\n"},
      {"tan of -inf", tan_, -inf, 0, 0.0, "tan: TLOSS error\n"},
      {"tan of 1e300", tan_, 1e300, 0, 0.0, "tan: TLOSS error\n"},
      {"tan of 1.5707963267948966", tan_, 1.5707963267948966, 0,
       library(Unary(std::tan), 1.5707963267948966), ""},
      {"pow of -8 to 1/3", pow_, -8, 1.0 / 3, 0.0, "pow: DOMAIN error\n"},
      {"pow of 0 to -1", pow_, 0, -1, 0.0, "pow: DOMAIN error\n"},
      {"pow of -0 to -2", pow_, -0.0, -2, 0.0, "pow: DOMAIN error\n"},
      {"pow of 0 to -inf", pow_, 0, -inf, 0.0, "pow: DOMAIN error\n"},
      {"pow of 10 to 400", pow_, 10, 400, DBL_MAX, "pow: OVERFLOW error\n"},
      {"pow of -10 to 401", pow_, -10, 401, -DBL_MAX, "pow: OVERFLOW error\n"},
      {"pow of -10 to 400", pow_, -10, 400, DBL_MAX, "pow: OVERFLOW error\n"},
      {"pow of 2 to 1024", pow_, 2, 1024, DBL_MAX, "pow: OVERFLOW error\n"},
      {"pow of 2 to 1023", pow_, 2, 1023, 0x1p1023, ""},
      {"pow of -2 to inf", pow_, -2, inf, DBL_MAX, "pow: OVERFLOW error\n"},
      {"pow of -2 to 3", pow_, -2, 3, -8.0, ""},
      {"pow of 0 to 0", pow_, 0, 0, 1.0, ""},
      {"pow of 1e-300 to 2", pow_, 1e-300, 2, 0.0, ""},
      {"pow of -1e300 to 1e20", pow_, -1e300, 1e20, DBL_MAX, "pow: OVERFLOW error\n"},
      {"pow of -3 to 201", pow_, -3, 201, library(Binary(std::pow), -3.0, 201.0), ""},
      {"pow of 0.5 to -1023", pow_, 0.5, -1023, 0x1p1023, ""},
      {"pow of 0.5 to -1024", pow_, 0.5, -1024, DBL_MAX, "pow: OVERFLOW error\n"},
      {"pow of 2 to -1074", pow_, 2, -1074, 0x1p-1074, ""},
      {"pow of 2 to 0.5", pow_, 2, 0.5, library(Binary(std::pow), 2.0, 0.5), ""},
  };
  return table;
}

// Bits rather than ==, since -0.0 == 0.0 holds: sqrt of -0 must return -0, while atan2 of -0, -0
// must return +0.
bool same_value(double actual, double expected) {
  if (std::isnan(expected)) return std::isnan(actual);
  return std::bit_cast<uint64_t>(actual) == std::bit_cast<uint64_t>(expected);
}

TEST(CheckedMathTest, EachFaultGivesItsReportAndSubstituteAndRaisesNoFlag) {
  // With the traps masked, a raised exception only leaves its sticky flag, which can be read after
  // the call; unmasked, it would end the test process with a signal.
  fedisableexcept(trapped);
  for (const Case& c : cases()) {
    // A new session for each case, so that its error stream holds this case's report alone.
    TestSession t;
    // Cleared after the table and the session are built, so that flags raised by that work are not
    // blamed on the routine.
    feclearexcept(FE_ALL_EXCEPT);
    const double value = c.call(t.s, c.x, c.y);
    EXPECT_EQ(fetestexcept(trapped), 0) << c.label;
    EXPECT_TRUE(same_value(value, c.expected)) << c.label << ": " << value;
    EXPECT_EQ(t.err.str(), c.report) << c.label;
    // A maths report is only a line on the error stream. It must not set the session's error,
    // which would make the statement fail.
    EXPECT_FALSE(t.s.failed()) << c.label;
  }
}

// The routine of a case, by the first word of its label, as a pass that
// holds its reports computes it.
double held(const Case& c, bool& clean) {
  // The routines signal through the caller's bool, which is why held() can return a plain value
  // and the caller reads clean afterwards.
  const HeldMaths m{clean};
  // The whole word up to the first blank is compared, so "log10 of 0" gives "log10" and is not
  // taken for log.
  const std::string routine(c.label, std::strcspn(c.label, " "));
  if (routine == "acos") return m.acos(c.x);
  if (routine == "asin") return m.asin(c.x);
  if (routine == "atan2") return m.atan2(c.x, c.y);
  if (routine == "exp") return m.exp(c.x);
  if (routine == "cosh") return m.cosh(c.x);
  if (routine == "sinh") return m.sinh(c.x);
  if (routine == "log") return m.log(c.x);
  if (routine == "log10") return m.log10(c.x);
  if (routine == "sin") return m.sin(c.x);
  if (routine == "cos") return m.cos(c.x);
  if (routine == "tan") return m.tan(c.x);
  if (routine == "sqrt") return m.sqrt(c.x);
  // Whatever is left must be pow. A misspelt label fails here and is still computed as pow, since
  // a value has to be returned.
  EXPECT_EQ(routine, "pow");
  return m.pow(c.x, c.y);
}

// Where the held routine stays clean it gives the checked routine's bits,
// and wherever the checked routine reports it does not stay clean. (It may
// also give up without a report, near the edge of the range, where the
// checked routine looks at the library's own result.)
TEST(CheckedMathTest, HeldRoutinesGiveTheCheckedValueOrNoteTheFault) {
  fedisableexcept(trapped);
  for (const Case& c : cases()) {
    // Set anew for each case; a fault noted by an earlier row would otherwise excuse every later
    // one from the value check.
    bool clean = true;
    const double value = held(c, clean);
    // One direction only: "exp of 1000" has a report, so clean must have become false, but a row
    // without a report may end either way.
    EXPECT_TRUE(*c.report == '\0' || !clean) << c.label;
    // A value is judged only while clean is still true; after a fault it is ignored.
    EXPECT_TRUE(!clean || same_value(value, c.expected)) << c.label << ": " << value;
  }
}

// A quiet NaN passes through arithmetic silently, but an ordered comparison such as x > 1 raises
// the invalid flag for it. This test catches a range check that compares before it looks for a
// NaN.
TEST(CheckedMathTest, ANanGoesThroughWithoutReportOrFlag) {
  fedisableexcept(trapped);
  using One = double (*)(Session&, double);
  for (One call : {One(checked_acos), One(checked_asin), One(checked_exp), One(checked_cosh),
                   One(checked_sinh), One(checked_log), One(checked_log10), One(checked_sin),
                   One(checked_cos), One(checked_tan), One(checked_sqrt)}) {
    TestSession t;
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(std::isnan(call(t.s, nan)));
    EXPECT_TRUE(std::isnan(checked_atan2(t.s, nan, 1.0)));
    EXPECT_TRUE(std::isnan(checked_pow(t.s, nan, 2.0)));
    // A negative base with a fractional exponent is a domain error, as in -8 to 1/3. A NaN
    // exponent is no integer either, yet it must pass without that report.
    EXPECT_TRUE(std::isnan(checked_pow(t.s, -2.0, nan)));
    EXPECT_EQ(fetestexcept(trapped), 0);
    EXPECT_EQ(t.err.str(), "");
  }
}

// With the traps on, as in the real program, every case runs to the end.
[[noreturn]] void run_every_case_with_traps_on() {
  install_fp_traps();
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  Session s(in, out, err);
  // The values are not looked at; a trapped exception in any call would end the process before the
  // exit below.
  for (const Case& c : cases()) c.call(s, c.x, c.y);
  // The mask is read last, so a routine that switches traps off and does not restore them gives
  // status 4 even though every case ran.
  std::_Exit(fegetexcept() == trapped ? 0 : 4);
}

// The pattern asks for an empty standard error: the reports of the cases go to the session's
// string stream, so any text there comes from something else.
TEST(CheckedMathDeathTest, NoCaseSetsOffATrap) {
  EXPECT_EXIT(run_every_case_with_traps_on(), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace gridwork
