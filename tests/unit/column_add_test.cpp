// The column add where a transcript cannot look: what a target holds after
// the input ends inside the column, after its storage fails, and after a
// Ctrl-C that comes once a value line's work is past its check points.
#include "driver/column_add.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "interrupts_caught.h"
#include "platform/interrupt.h"
#include "storage/element_storage.h"
#include "storage/file_pool.h"
#include "test_session.h"

namespace gridwork {
namespace {

class ColumnAddTest : public SessionTest {
 protected:
  double value_of(const char* name) {
    ArrayRecord* found = s.variables.find_array(name);
    EXPECT_NE(found, nullptr) << name;
    return found ? read_first_element(s, *found) : 0.0;
  }
};

TEST_F(ColumnAddTest, TheEndOfTheInputStoresTheSumOfTheValuesBeforeIt) {
  // No endadd line follows, so the end of the text has to close the column. The blank line and the
  // line holding only a comment add nothing, which leaves 4 + 5 = 9.
  in.str("4\n\n;5\n5");
  EXPECT_EQ(run("add into: total\n"), "");
  EXPECT_TRUE(s.driver.end);
  EXPECT_EQ(value_of("total"), 9.0);
}

TEST_F(ColumnAddTest, AnErrorLeavesTheTargetAsItWasAndTheRestOfTheInputUnread) {
  run("total = 3");
  // The 4 is read before the bad line is met, yet total stays 3 below: the partial sum is dropped,
  // not stored.
  in.str("4\nx = 1\nendadd\n");
  EXPECT_EQ(run("add into: total\n"),
            "ERROR ON LINE 1:\n= not valid while adding a column of values.\n");
  EXPECT_EQ(s.driver.current_line, 2u);
  EXPECT_EQ(value_of("total"), 3.0);
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "endadd");
}

TEST_F(ColumnAddTest, ATargetWhoseFileIsGoneKeepsTheErrorAndNoFileIsMade) {
  s.in_memory_limit = 0;
  run("total = 3");
  std::filesystem::remove(s.variables.find_array("total")->overflow_file->path());
  in.str("4\nendadd\n");
  EXPECT_EQ(run("add into: total\n"), "ERROR ON LINE 1:\nMemory overflow file for [total] not found.\n");
  EXPECT_EQ(file_count(), 0u);
}

// The real file system, with a Ctrl-C typed while each file is removed.
class InterruptedRemovals : public FileSystem {
 public:
  bool remove(const char* path) override {
    ::raise(SIGINT);
    return FileSystem::remove(path);
  }
};

// The next read would take the request for one that came while no line was
// typed, and the column would go on with the next command as a value.
TEST(ColumnAddInterruptTest, ACtrlCWhileTheWorkMatricesOfAValueAreFreedEndsTheColumn) {
  ScratchDirectory directory("column-interrupt");
  InterruptedRemovals files;
  std::istringstream in("v + 2\nendadd\n");
  std::ostringstream out, err;
  Session s{in, out, err, files};
  s.in_memory_limit = 0;  // v, and so the value's work matrix, live in files
  // Files kept of another size fill the pool, so that keeping the value's
  // lets one go, removed while the value's work matrices are freed.
  for (size_t i = 0; i < file_pool_files; ++i) {
    free_array_record(s, make_array_record(s, std::nullopt, 1, {2}));
  }
  ASSERT_EQ(directory.file_count(), file_pool_files);
  InterruptsCaught caught;
  s.lines.statement_buffer = "v = 1;";
  s.driver.statement_complete = true;
  run_unit(s, "v = 1;");
  s.lines.statement_buffer = "add:";
  run_unit(s, "add:");
  report_error(s, s.driver.current_line);
  // The line end ends the "^C" the terminal has echoed.
  EXPECT_EQ(out.str(), "\nERROR ON LINE 1:\nInterrupted.\n");
  EXPECT_EQ(directory.file_count(), s.file_pool.size() + 1);  // and v's own
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "endadd");
  s.file_pool.clear();
  // While a Ctrl-C is still caught: removing v's file sends one.
  s.variables.delete_all_arrays();
  EXPECT_EQ(directory.file_count(), 0u);
}

}  // namespace
}  // namespace gridwork
