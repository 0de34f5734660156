// The standard streams of the process. Standard output into a pipe whose
// reader has gone: the run ends as at the end of its input, with the
// shutdown that removes the memory overflow files. Standard output and
// standard error into one file: everything in the order it was made, though
// both are buffered. Each case runs in a child process.
#include "platform/console_streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/main_loop.h"
#include "session.h"

namespace gridwork {
namespace {

// An array on file, then far more output than the console's buffer holds,
// then a line the run must never reach.
std::string long_script() {
  std::string script = "open history file: log.txt\ncreate array: big[100, 100];\n";
  for (int i = 0; i < 5000; ++i) script += "print: 1\n";
  return script + "create array: never[2];\n";
}

TEST(ConsoleStreamsDeathTest, BrokenPipeEndsTheRunWithItsShutdown) {
  // Made before the child is forked, so that both know the directory.
  std::string pattern = (std::filesystem::temp_directory_path() / "gridwork-pipe.XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path directory = pattern;
  EXPECT_EXIT(
      {
        set_up_console_streams();
        int ends[2];
        if (::pipe(ends) != 0 || ::chdir(directory.c_str()) != 0) std::_Exit(2);
        ::close(ends[0]);
        ::dup2(ends[1], STDOUT_FILENO);
        std::istringstream input(long_script());
        std::ostringstream errors;
        {
          Session s(input, std::cout, errors);
          run_main_loop(s);
        }
        std::_Exit(std::cout ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream log(directory / "log.txt");
  std::stringstream history;
  history << log.rdbuf();
  EXPECT_NE(history.str().find("create array: big[100, 100];\nprint: 1\n"), std::string::npos);
  EXPECT_EQ(history.str().find("never"), std::string::npos);
  log.close();
  std::filesystem::remove(directory / "log.txt");
  EXPECT_TRUE(std::filesystem::is_empty(directory)) << "an overflow file was left behind";
  std::filesystem::remove_all(directory);
}

std::string contents_of(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A file that the child's standard output and standard error both go to;
// it goes when the case ends.
class SharedOutput {
 public:
  SharedOutput() {
    path_ = (std::filesystem::temp_directory_path() / "gridwork-console.XXXXXX").string();
    descriptor_ = ::mkstemp(path_.data());
  }
  SharedOutput(const SharedOutput&) = delete;
  SharedOutput& operator=(const SharedOutput&) = delete;
  ~SharedOutput() {
    ::close(descriptor_);
    std::filesystem::remove(path_);
  }
  // In the child: both standard streams into the file.
  void take_over_console() const {
    ::dup2(descriptor_, STDOUT_FILENO);
    ::dup2(descriptor_, STDERR_FILENO);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int descriptor_;
};

TEST(ConsoleStreamsDeathTest, ReportsAndAnswersInOneFileKeepTheOrderTheyWereMadeIn) {
  SharedOutput output;
  EXPECT_EXIT(
      {
        output.take_over_console();
        set_up_console_streams();
        std::istringstream input("print: 1\nln(0);\nx = ln(0) + sqrt(-1);\nprint: x\narcsin(2);\n");
        {
          Session s(input, std::cout, std::cerr);
          run_main_loop(s);
        }
        // What is still buffered goes out as the process ends.
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(contents_of(output.path()),
            " 1             \n"
            "log: SING error\n -1.7976931348623e+308\n"
            "log: SING error\nsqrt: DOMAIN error\n -1.7976931348623e+308\n"
            "asin: DOMAIN error\n 0             \n");
}

// Hands out the script a line at a time and notes what the shared output
// file held at each read.
class WatchedInput : public std::streambuf {
 public:
  WatchedInput(std::vector<std::string> lines, const SharedOutput& output)
      : lines_(std::move(lines)), output_(output) {}
  std::vector<std::string> seen;  // the output at each read, the last at the end of the input

 protected:
  int_type underflow() override {
    seen.push_back(contents_of(output_.path()));
    if (next_ == lines_.size()) return traits_type::eof();
    std::string& line = lines_[next_++];
    setg(line.data(), line.data(), line.data() + line.size());
    return traits_type::to_int_type(line[0]);
  }

 private:
  std::vector<std::string> lines_;
  const SharedOutput& output_;
  size_t next_ = 0;
};

TEST(ConsoleStreamsDeathTest, AnInteractiveReadComesAfterTheReportsOfTheLineBefore) {
  SharedOutput output;
  EXPECT_EXIT(
      {
        // Input from a pipe, as from a user or a program waiting for the
        // answers.
        int ends[2];
        if (::pipe(ends) != 0) std::_Exit(2);
        ::dup2(ends[0], STDIN_FILENO);
        output.take_over_console();
        set_up_console_streams();
        WatchedInput input({"x = ln(0);\n", "print: x\n"}, output);
        std::cin.rdbuf(&input);
        {
          Session s(std::cin, std::cout, std::cerr);
          run_main_loop(s);
        }
        std::_Exit(input.seen.size() == 3 && input.seen[1] == "log: SING error\n" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace gridwork
