// Shaping and filling arrays when the storage underneath fails, and what
// the statements leave on the disk. Every array but literals lives on file.
#include "statements/assignment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_session.h"

namespace gridwork {
namespace {

// One printed row: a value takes a blank and then 14 characters, left-aligned, so 1 becomes a
// blank, the digit and 13 more blanks. fields({1}) + fields({2}) stands for two rows, fields({1,
// 2}) for one.
std::string fields(std::initializer_list<double> values) {
  std::string line;
  for (double value : values) {
    char field[64];
    std::snprintf(field, sizeof field, " %-14.14g", value);
    line += field;
  }
  return line + "\n";
}

class DefinitionTest : public SessionTest {
 protected:
  // A limit of zero sends even a small array to a file, so the statements reach the file system in
  // which the faults are set.
  DefinitionTest() { s.in_memory_limit = 0; }
};

TEST_F(DefinitionTest, ARedimensionWhoseFileCannotBeMadeLeavesTheArrayAsItWas) {
  run("create array: m[3]");
  run("m = 1, 2, 3");
  // Counting starts when the fault is set: the create call that made m has gone by, so this one
  // hits the new file.
  files.fail_at(1, FileCall::create);
  EXPECT_EQ(run("redimension array: m[5, 2]"),
            "ERROR ON LINE 1:\nMemory overflow file for [m] not found.\n");
  EXPECT_EQ(run("m"), fields({1}) + fields({2}) + fields({3}));
  EXPECT_EQ(file_count(), 1u);
}

// A full disk shows when the array is made, once, whether it is a named
// array or a work matrix, and the file that could not be filled goes.
TEST_F(DefinitionTest, AFullDiskIsReportedOnceWhenTheArrayIsMade) {
  files.fail_at(1, FileCall::allocate, ENOSPC);
  EXPECT_EQ(run("create array: m[100, 100]"),
            "ERROR ON LINE 1:\nMemory overflow file for [m] can not be written to.\n");
  EXPECT_TRUE(files.fired());
  EXPECT_EQ(file_count(), 0u);
  run("create array: a[3]");
  run("a = 1, 2, 3");
  // a has its file already, so the next space to be reserved is for the result of the sum.
  files.fail_at(1, FileCall::allocate, ENOSPC);
  EXPECT_EQ(run("a + a"),
            "ERROR ON LINE 1:\nMemory overflow file for --INTERNAL WORK MATRIX-- can not be written to.\n");
  EXPECT_EQ(file_count(), 1u);
  EXPECT_EQ(run("a"), fields({1}) + fields({2}) + fields({3}));
}

// A size, or the single value of a two-argument function, that the
// statement computes is read where the interpreter holds it: no work
// matrix, and so no file, is made for it, and the statement makes what the
// same statement with the value written makes.
TEST_F(DefinitionTest, ComputedSizesAndSingleArgumentsMakeNoFileOfTheirOwn) {
  run("create array: v[3]");
  run("v = 1, 2, 3");
  struct Case {
    const char* computed;
    const char* written;
  };
  const Case cases[] = {
      {"create array: m[2 + 1, 2 * 1]", "create array: w[3, 2]"},
      {"redimension array: m[2 * 2]", "redimension array: w[4]"},
      {"mod(v, 1 + 1)", "mod(v, 2)"},
      {"log_b(2 * 1, v)", "log_b(2, v)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.computed);
    s.file_pool.clear();
    files.reset_counts();
    const std::string written = run(c.written);
    const unsigned written_files = files.calls(FileCall::create);
    s.file_pool.clear();
    files.reset_counts();
    EXPECT_EQ(run(c.computed), written);
    EXPECT_EQ(files.calls(FileCall::create), written_files);
  }
  EXPECT_EQ(run("m"), run("w"));
}

TEST_F(DefinitionTest, ARedimensionReplacesTheOldFile) {
  run("create array: m[3]");
  run("m = 1, 2, 3");
  run("redimension array: m[2, 2]");
  // Nothing is carried over from 1, 2, 3: the new shape starts as zeros.
  EXPECT_EQ(run("m"), fields({0, 0}) + fields({0, 0}));
  EXPECT_EQ(file_count(), 1u);
}

TEST_F(DefinitionTest, AFailedCopyKeepsTheItemsStoredBeforeIt) {
  run("create array: v[4]");
  run("create array: w[2]");
  run("w = 8, 9");
  // The literals 1 and 2 take a write apiece and the copy of w is the third, so two items are
  // stored and the rest of v stays zero.
  files.fail_at(3, FileCall::write);
  EXPECT_EQ(run("v = 1, 2, w"), "ERROR ON LINE 1:\nMemory overflow file for [v] can not be written to.\n");
  EXPECT_EQ(run("v"), fields({1}) + fields({2}) + fields({0}) + fields({0}));
  EXPECT_EQ(run("w"), fields({8}) + fields({9}));
}

TEST_F(DefinitionTest, AnItemThatCannotBeReadStopsTheList) {
  run("create array: v[3]");
  run("create array: w[2]");
  // The first open is v's, for the literal 7; the second is w's.
  files.fail_at(2, FileCall::open);
  EXPECT_EQ(run("v = 7, w"), "ERROR ON LINE 1:\nMemory overflow file for [w] not found.\n");
  EXPECT_EQ(run("v"), fields({7}) + fields({0}) + fields({0}));
}

TEST_F(DefinitionTest, AWholeResultIsHandedOverAndLeavesNoFileBehind) {
  run("create array: b[2, 3]");
  run("b = 1, 2, 3, 4, 5, 6");
  run("b = b * 2 - b");
  EXPECT_EQ(run("b"), fields({1, 2, 3}) + fields({4, 5, 6}));
  // b's file, and the one it had, kept for the next result.
  EXPECT_EQ(s.file_pool.size(), 1u);
  EXPECT_EQ(file_count(), 2u);
}

TEST_F(DefinitionTest, ElementAssignmentThatCannotPositionItsFile) {
  run("create array: m[2, 2]");
  // m[2, 2] is at position 3 and a newly opened file stands at 0, so the write must seek first.
  // The fault strikes once, hence m[2, 1] succeeds afterwards.
  files.fail_at(1, FileCall::seek);
  EXPECT_EQ(run("m[2, 2] = 7"), "ERROR ON LINE 1:\nMemory overflow file for [m] can not be written to.\n");
  EXPECT_EQ(run("m"), fields({0, 0}) + fields({0, 0}));
  EXPECT_EQ(run("m[2, 1] = 5"), "");
  EXPECT_EQ(run("m"), fields({0, 0}) + fields({5, 0}));
}

TEST_F(DefinitionTest, SubscriptsAreCheckedBeforeTheValueIsEvaluated) {
  run("create array: m[2]");
  // q has no value here, yet it is the subscript that gets reported.
  EXPECT_EQ(run("m[3] = q"), "ERROR ON LINE 1:\nDimension is outside of array [m].\n");
  EXPECT_EQ(run("m[1] = m"), "ERROR ON LINE 1:\nToo much data for array element assignment.\n");
}

TEST_F(DefinitionTest, DeletingAnArrayRemovesItsFile) {
  run("create array: a[10]");
  run("create array: b[10]");
  EXPECT_EQ(file_count(), 2u);
  EXPECT_EQ(run("delete array: a"), "");
  EXPECT_EQ(file_count(), 1u);
  EXPECT_EQ(run("delete all arrays."), "");
  EXPECT_EQ(file_count(), 0u);
}

}  // namespace
}  // namespace gridwork
