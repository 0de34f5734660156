// Start-up banner and shutdown, which transcripts cannot isolate.
#include "driver/main_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>

#include "core/error.h"
#include "driver/line_reader.h"
#include "error_code_output.h"
#include "scratch_directory.h"
#include "session.h"
#include "test_session.h"

namespace gridwork {
namespace {

// Gives its text, then fails as the console's stream buffer does when
// standard input is a directory or a terminal that has gone away: it throws.
class FailingInput : public std::streambuf {
 public:
  // The read area points into the member, not the parameter, so the characters live as long as the
  // buffer does.
  explicit FailingInput(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  // Called once the given text is used up, so everything before the failure is delivered first.
  int_type underflow() override { throw std::ios_base::failure("read error"); }

 private:
  std::string text_;
};

class MainLoopTest : public SessionTest {
 protected:
  MainLoopTest() : SessionTest("a\nb\n") {}
};

TEST_F(MainLoopTest, BannerIsCentredAndStaysOffTheHistoryFile) {
  s.history.file = std::tmpfile();
  ASSERT_NE(s.history.file, nullptr);
  print_banner(s);
  // Centred on 80 columns: 36 + 8 + 36 for the name and 34 + 12 + 34 for the version.
  EXPECT_EQ(out.str(), "\n\n\n" + std::string(36, ' ') + "GRIDWORK\n" + std::string(34, ' ') +
                           "VERSION 1.01\n\n\n\n");
  // A position of 0 means nothing was written to the file.
  EXPECT_EQ(std::ftell(s.history.file), 0L);
}

TEST_F(MainLoopTest, ShutdownReportsAPendingErrorWithTheNextLineNumber) {
  read_line(s);
  read_line(s);
  s.history.file = std::tmpfile();
  raise_error(s, ErrorCode::too_many_equal_signs);
  shutdown(s);
  EXPECT_EQ(out.str(), "ERROR ON LINE 3:\nToo many equal signs.\n");
  EXPECT_EQ(s.error.code, ErrorCode::none);
  EXPECT_FALSE(s.history.is_open());
  EXPECT_FALSE(s.lines.unit_begun);
}

TEST(MainLoopUnit, AStatementTakesTheLinesUpToItsSemicolonAndNoMore) {
  TestSession t("1\n+ 2; 5\n7;\n");
  const LineRecord* first = read_line(t.s);
  ASSERT_NE(first, nullptr);
  run_unit(t.s, first->text);
  EXPECT_EQ(t.out.str(), " 3             \n");
  EXPECT_EQ(t.s.lines.line_counter, 3u);
  EXPECT_FALSE(t.s.failed());
}

TEST_F(MainLoopTest, ShutdownDeletesAllArraysAndTheFilesKeptForResults) {
  // A limit of 0 puts the arrays on file, so there are files for the shutdown to remove.
  s.in_memory_limit = 0;
  named("m", {3});
  unit("m + m;");
  // Makes sure a kept file exists; otherwise the empty directory below would prove nothing about
  // the pool.
  ASSERT_GT(s.file_pool.size(), 0u);
  // Clears what the sum printed, so the last check sees the output of the shutdown alone.
  out.str("");
  shutdown(s);
  EXPECT_TRUE(s.variables.empty());
  EXPECT_EQ(directory.file_count(), 0u);
  EXPECT_EQ(out.str(), "");
}

TEST(MainLoopReadError, EndsTheInputWithTheShutdown) {
  ScratchDirectory directory("read-error");
  // The last line has no newline, so the reader meets the failure while it is still gathering that
  // line.
  FailingInput source("open history file: log.txt\ncreate array: big[10000];\nprint: 2");
  std::istream in(&source);
  std::ostringstream out, err;
  {
    // The session ends with this block, before the log is read back and the directory listed.
    Session s(in, out, err);
    run_main_loop(s);
    EXPECT_TRUE(s.driver.end);
  }
  EXPECT_EQ(out.str(), " 2             \n") << "the line cut short by the failure still runs";
  std::ifstream log("log.txt");
  std::stringstream history;
  history << log.rdbuf();
  // The request that opened the file is missing because it was read before the file was open. The
  // answer follows "print: 2" directly, as that line had no newline to copy.
  EXPECT_EQ(history.str(), "create array: big[10000];\nprint: 2 2             \n");
  EXPECT_EQ(directory.names(), std::vector<std::string>{"log.txt"}) << "an overflow file was left";
}

}  // namespace
}  // namespace gridwork
