// The error report: the two lines, codes outside the table, the detail's life.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/error.h"
#include "driver/main_loop.h"
#include "error_code_output.h"
#include "session.h"
#include "test_session.h"

namespace gridwork {
namespace {

// Drives raise_error and report_error directly on the fixture's session and compares the text they
// print character for character. An error lives in s.error: raising fills its code and detail,
// reporting prints two lines, empties the detail and sets the run's error mark, and the code stays
// until the caller resets it. The tests therefore reset the code themselves before they raise the
// next error, and empty the output stream between cases.
class ErrorReportTest : public SessionTest {
 protected:

  // Emptying the stream after the copy lets each comparison see only the text printed since the
  // previous call.
  std::string take_output() {
    std::string text = out.str();
    out.str("");
    return text;
  }
};

struct ReportCase {
  ErrorCode code;          // raised code
  // A format string: its %s is filled with the x passed to raise_error, so "[%s]" is printed as
  // "[x]".
  const char* detail;      // detail text, or nullptr for none
  const char* message;     // the expected second line, with its line end
};

TEST_F(ErrorReportTest, MessageLineIsTableTextDetailAndFullStop) {
  // Table text and detail are joined as they stand, which is why the array message has two spaces
  // before "because". A code outside the table prints its signed number and drops the detail, as
  // the second case with 51 shows.
  const ReportCase cases[] = {
      {ErrorCode::adjacent_operators, nullptr, "Adjacent operators not allowed.\n"},
      {ErrorCode::cannot_create_array, " because [%s] already exists",
       "Can not create array  because [x] already exists.\n"},
      {ErrorCode::cannot_calculate_derivative, "%s", "Can not calculate derivative #x.\n"},
      {ErrorCode::line_too_long, nullptr, "Maximum line legth exceeded.\n"},
      {ErrorCode::illegal_variable_name, "[%s]", "Illegal variable name [x].\n"},
      {ErrorCode::interrupted, nullptr, "Interrupted.\n"},
      {static_cast<ErrorCode>(51), nullptr, "Undefined error #51 detected.\n"},
      {static_cast<ErrorCode>(51), "[%s]", "Undefined error #51 detected.\n"},
      {static_cast<ErrorCode>(-3), nullptr, "Undefined error #-3 detected.\n"},
      {static_cast<ErrorCode>(32767), nullptr, "Undefined error #32767 detected.\n"},
  };
  for (const ReportCase& c : cases) {
    if (c.detail != nullptr) {
      raise_error(s, c.code, c.detail, "x");
    } else {
      raise_error(s, c.code);
    }
    report_error(s, 7);
    EXPECT_EQ(take_output(), std::string("ERROR ON LINE 7:\n") + c.message) << "code " << c.code;
    EXPECT_TRUE(s.error.detail.empty()) << "code " << c.code;
    EXPECT_EQ(s.error.code, c.code) << "the caller clears the code";
    s.error.code = ErrorCode::none;
  }
}

// With the code at none, report_error must return before it touches the detail or the error mark.
TEST_F(ErrorReportTest, NoErrorPrintsNothingAndKeepsTheDetail) {
  s.error.detail = "kept";
  report_error(s, 1);
  EXPECT_EQ(take_output(), "");
  EXPECT_EQ(s.error.detail, "kept");
  EXPECT_FALSE(s.driver.error_reported);
}

TEST_F(ErrorReportTest, AReportMarksTheRunForItsExitStatus) {
  raise_error(s, ErrorCode::adjacent_operators);
  report_error(s, 1);
  EXPECT_TRUE(s.driver.error_reported);
}

// The [v] of the first error must not reappear in the second. The table text ends in a space, so
// without a detail the full stop follows that space.
TEST_F(ErrorReportTest, LaterErrorWithoutDetailPrintsTableTextAlone) {
  raise_error(s, ErrorCode::too_much_data, "[%s]", "v");
  report_error(s, 2);
  s.error.code = ErrorCode::none;
  raise_error(s, ErrorCode::too_much_data);
  report_error(s, 3);
  EXPECT_EQ(take_output(),
            "ERROR ON LINE 2:\nToo much data for array [v].\n"
            "ERROR ON LINE 3:\nToo much data for array .\n");
}

// 4294967295 is the largest 32-bit value; handled as a signed int it would be printed as -1.
TEST_F(ErrorReportTest, LineNumberIsUnsigned32Bit) {
  raise_error(s, ErrorCode::adjacent_operators);
  report_error(s, 4294967295u);
  EXPECT_EQ(take_output(), "ERROR ON LINE 4294967295:\nAdjacent operators not allowed.\n");
}

}  // namespace
}  // namespace gridwork
