#pragma once
// A session for the tests of the array statements and commands: its own
// scratch directory for overflow files, a file system whose Nth call can
// fail, and helpers that run one statement or command as the main loop does.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "driver/commands.h"
#include "driver/main_loop.h"
#include "faulty_file_system.h"
#include "session.h"

namespace gridwork {

class ArraySessionTest : public ::testing::Test {
 protected:
  ArraySessionTest() : previous_(std::filesystem::current_path()) {
    char pattern[] = "/tmp/gridwork-arrays-XXXXXX";
    directory_ = ::mkdtemp(pattern);
    std::filesystem::current_path(directory_);
  }
  ~ArraySessionTest() override {
    s.variables.delete_all_arrays();
    s.history.close();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }

  // Runs one unit of work, a statement or a command, and reports its error
  // as the main loop would; gives what it printed.
  std::string run(const std::string& text) {
    out.str("");
    s.lines.statement_buffer = text;
    if (std::optional<CommandRecord> command = recognize_command(s, text)) {
      dispatch_command(s, *command);
    } else {
      run_statement(s);
    }
    report_error(s, 1);
    s.error.code = 0;
    return out.str();
  }

  size_t file_count() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(directory_),
                                             std::filesystem::directory_iterator()));
  }

  std::filesystem::path previous_;  // working directory before the test
  std::filesystem::path directory_; // the test's scratch directory
  FaultyFileSystem files;
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err, files};
};

}  // namespace gridwork
