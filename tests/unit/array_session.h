#pragma once
// A session for the tests of the array statements and commands: its own
// scratch directory for overflow files, a file system whose Nth call can
// fail, and helpers that run one statement or command as the main loop does.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "core/error.h"
#include "driver/main_loop.h"
#include "faulty_file_system.h"
#include "scratch_directory.h"
#include "session.h"

namespace gridwork {

class ArraySessionTest : public ::testing::Test {
 protected:
  ScratchDirectory directory{"arrays"};

  // Runs `text` as one unit of work, a statement or a command, and reports
  // its error as the main loop would; gives what it printed. The text is in
  // the statement buffer as the line reader leaves a first line, and it is
  // the whole unit: a statement gathers no line from the input, which is
  // the column add's.
  std::string run(const std::string& text) {
    out.str("");
    s.lines.statement_buffer = text;
    s.driver.statement_complete = true;
    run_unit(s, text);
    report_error(s, 1);
    clear_error(s);
    return out.str();
  }

  size_t file_count() const { return directory.file_count(); }

  FaultyFileSystem files;
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err, files};
};

}  // namespace gridwork
