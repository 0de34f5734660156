// The column add where a transcript cannot look: what a target holds after
// the input ends inside the column, and after its storage fails.
#include "driver/column_add.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "array_session.h"
#include "storage/element_storage.h"

namespace gridwork {
namespace {

class ColumnAddTest : public ArraySessionTest {
 protected:
  // A missing array fails the expectation without stopping the test, and 0.0 then comes back so
  // that the node of a failed lookup is not read.
  double value_of(const char* name) {
    FindResult found = s.variables.find_array(name);
    EXPECT_TRUE(found.found) << name;
    return found.found ? read_first_element(s, *found.node->record) : 0.0;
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
  // A limit of zero sends the element of total to an overflow file, which the test can then
  // remove.
  s.in_memory_limit = 0;
  run("total = 3");
  std::filesystem::remove(s.variables.find_array("total").node->record->overflow_file->path());
  in.str("4\nendadd\n");
  EXPECT_EQ(run("add into: total\n"), "ERROR ON LINE 1:\nMemory overflow file for [total] not found.\n");
  EXPECT_EQ(file_count(), 0u);
}

}  // namespace
}  // namespace gridwork
