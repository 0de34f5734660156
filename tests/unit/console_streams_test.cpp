// Standard output into a pipe whose reader has gone: the run ends as at the
// end of its input, with the shutdown that removes the memory overflow
// files. Each case runs in a child process, whose standard output is the
// broken pipe.
#include "platform/console_streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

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

}  // namespace
}  // namespace gridwork
