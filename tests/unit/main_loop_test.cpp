// Start-up banner and shutdown, which transcripts cannot isolate.
#include "driver/main_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/error.h"
#include "driver/line_reader.h"
#include "session.h"

namespace gridwork {
namespace {

class MainLoopTest : public ::testing::Test {
 protected:
  std::istringstream in{"a\nb\n"};
  std::ostringstream out, err;
  Session s{in, out, err};
};

TEST_F(MainLoopTest, BannerIsCentredAndStaysOffTheHistoryFile) {
  s.history.file = std::tmpfile();
  ASSERT_NE(s.history.file, nullptr);
  print_banner(s);
  EXPECT_EQ(out.str(), "\n\n\n" + std::string(36, ' ') + "GRIDWORK\n" + std::string(34, ' ') +
                           "VERSION 1.01\n\n\n\n");
  EXPECT_EQ(std::ftell(s.history.file), 0L);
}

TEST_F(MainLoopTest, ShutdownReportsAPendingErrorWithTheNextLineNumber) {
  read_line(s);
  read_line(s);
  s.history.file = std::tmpfile();
  raise_error(s, 19);
  shutdown(s);
  EXPECT_EQ(out.str(), "ERROR ON LINE 3:\nToo many equal signs.\n");
  EXPECT_EQ(s.error.code, 0);
  EXPECT_FALSE(s.history.is_open());
  EXPECT_FALSE(s.lines.unit_begun);
}

TEST(MainLoopUnit, AStatementTakesTheLinesUpToItsSemicolonAndNoMore) {
  std::istringstream in("1\n+ 2; 5\n7;\n");
  std::ostringstream out, err;
  Session s{in, out, err};
  const LineRecord* first = read_line(s);
  ASSERT_NE(first, nullptr);
  run_unit(s, first->text);
  EXPECT_EQ(out.str(), " 3             \n");
  EXPECT_EQ(s.lines.line_counter, 3u);
  EXPECT_FALSE(s.failed());
}

TEST_F(MainLoopTest, ShutdownDeletesAllArrays) {
  s.variables.insert_array(s, "m", 1, {3});
  shutdown(s);
  EXPECT_TRUE(s.variables.empty());
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace gridwork
