// The element printer and the structure display on file-held arrays, where
// the file name and the storage failures show.
#include "statements/display_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage/element_storage.h"
#include "test_session.h"

namespace gridwork {
namespace {

class DisplayTest : public SessionTest {
 protected:
  // With a limit of zero even a single value such as x = 3 gets a file, so each print below has to
  // read from the disk.
  DisplayTest() { s.in_memory_limit = 0; }
};

TEST_F(DisplayTest, TheStructureOfAFileHeldArrayNamesItsFile) {
  run("create array: a[2, 3]");
  const ArrayRecord& a = *s.variables.find_array("a");
  ASSERT_TRUE(a.on_file());
  // The expected text takes the path from the record, since the test does not choose the file's
  // name.
  std::string path = a.overflow_file->path();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(run("show array structure: a"), "found matrix = a\nmemory overflow file = " + path +
                                                "\ntotal elements = 6\ndimension count = 2\ndimensions: 2 3\n");
}

TEST_F(DisplayTest, APrintStopsAtAFailedReadAndKeepsWhatItPrinted) {
  run("create array: big[9000]");
  // The first read delivers a full block of zeros and the second fails, so exactly block_elements
  // lines come before the error.
  files.fail_at(2, FileCall::read);
  std::string printed = run("big");
  std::string field = " 0             \n";
  std::string before;
  for (uint32_t i = 0; i < block_elements; ++i) before += field;
  EXPECT_EQ(printed, before + "ERROR ON LINE 1:\nMemory overflow file for [big] can not be read from.\n");
}

TEST_F(DisplayTest, APrintItemWhoseFileIsGoneEndsTheCommand) {
  run("create array: v[2]");
  run("v = 4, 5");
  // The file goes only after the assignment has filled it; the record still names it, and the
  // print fails on v without reaching the 2.
  std::filesystem::remove(s.variables.find_array("v")->overflow_file->path());
  EXPECT_EQ(run("print: 1, v, 2"),
            " 1             \n\nERROR ON LINE 1:\nMemory overflow file for [v] not found.\n");
}

TEST_F(DisplayTest, AValueThatCannotBeReadIsNotPrinted) {
  run("x = 3");
  // Set after the assignment, so the read that fails is the print's; the text before it is already
  // out.
  files.fail_at(1, FileCall::read);
  EXPECT_EQ(run("print: \"x=\", x"), "x=\nERROR ON LINE 1:\nMemory overflow file for [x] can not be read from.\n");
}

}  // namespace
}  // namespace gridwork
