// The variable list: ordering, lookup, insertion and deletion.
#include "storage/variable_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "error_code_output.h"
#include "session.h"
#include "test_session.h"

namespace gridwork {
namespace {

// Drives the variable list through a session, filling it with insert_array and reading it back in
// two ways: by name with find_array and in listing order with for_each. expect_exactly joins both
// views, so an array that can be found but is not listed, or the reverse, fails the test. Each
// test gets a session of its own, whose list starts empty.
class VariableListTest : public SessionTest {
 protected:
  void insert(std::initializer_list<const char*> names) {
    // A failed assertion here leaves only this helper, not the test that called it.
    for (const char* name : names) ASSERT_NE(s.variables.insert_array(s, name, 1, {}), nullptr);
  }
  std::vector<std::string> names() {
    std::vector<std::string> listed;
    s.variables.for_each([&](ArrayRecord& r) { listed.push_back(*r.name); });
    return listed;
  }
  ArrayRecord* found(const char* name) {
    ArrayRecord* array = s.variables.find_array(name);
    // This only records the failure and still returns null, so a caller that dereferences the
    // result relies on the name being there.
    EXPECT_NE(array, nullptr) << name;
    return array;
  }
  // The list holds exactly these names, each found under its own name and
  // listed in ascending byte order.
  void expect_exactly(std::vector<std::string> expected) {
    for (const std::string& name : expected) {
      ArrayRecord* array = s.variables.find_array(name);
      EXPECT_TRUE(array != nullptr && *array->name == name) << name;
    }
    // std::string compares by byte value, the order the list must keep; sorting the by-value copy
    // lets callers pass names in any order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
  }
};

TEST_F(VariableListTest, ListsInByteOrderWithUpperCaseFirst) {
  insert({"c", "a", "b", "A", "ab", "_x"});
  // By byte, A is 65, _ is 95 and a is 97, so the underscore falls between the cases; a comes
  // before ab as its prefix.
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "_x", "a", "ab", "b", "c"}));
}

TEST_F(VariableListTest, FindMatchesTheExactNameOnly) {
  EXPECT_EQ(s.variables.find_array("x"), nullptr);
  insert({"m", "f"});
  // A name between the two present, one differing only in case, one that extends a present name,
  // and the empty name.
  for (const char* missing : {"g", "F", "ff", ""}) {
    EXPECT_EQ(s.variables.find_array(missing), nullptr) << missing;
  }
  EXPECT_EQ(*found("f")->name, "f");
}

TEST_F(VariableListTest, InsertingAnExistingNameRaisesErrorEightAndKeepsTheList) {
  insert({"x"});
  ArrayRecord* existing = found("x");
  // A duplicate gives back the array already there, not null, so only the session's error tells
  // the caller that nothing was made.
  EXPECT_EQ(s.variables.insert_array(s, "x", 1, {}), existing);
  EXPECT_EQ(s.error.code, ErrorCode::cannot_create_array);
  EXPECT_EQ(s.error.detail, " because [x] already exists");
}

TEST_F(VariableListTest, MoreThanThreeDimensionsAreRefusedBeforeAnythingIsMade) {
  EXPECT_EQ(s.variables.insert_array(s, "q", 4, {1, 1, 1, 1}), nullptr);
  EXPECT_EQ(s.error.code, ErrorCode::too_many_dimensions);
  EXPECT_TRUE(s.variables.empty());
}

TEST_F(VariableListTest, DeletingANameKeepsEveryOtherInOrder) {
  struct Case {
    std::vector<const char*> names;  // in the order they are made
    const char* removed;
  };
  const Case cases[] = {
      {{"m", "f", "t", "h", "p"}, "m"},            // the first made, with names on both sides
      {{"m", "f", "c"}, "c"},                      // the lowest
      {{"m", "f", "c"}, "f"},                      // between the two others
      {{"m", "f", "h"}, "f"},                      // a lower name made before a higher one
      {{"m", "f", "c", "h", "d", "e"}, "f"},       // names on both sides, made in mixed order
      {{"a", "m", "f", "t"}, "m"},                 // both sides, above the lowest
  };
  for (const Case& c : cases) {
    // The cases share names, which would be refused as duplicates if the list were not emptied
    // first.
    s.variables.delete_all_arrays();
    EXPECT_TRUE(s.variables.empty());
    for (const char* name : c.names) ASSERT_NE(s.variables.insert_array(s, name, 1, {}), nullptr);
    s.variables.delete_array(c.removed);
    EXPECT_EQ(s.variables.find_array(c.removed), nullptr) << c.removed;
    std::vector<std::string> rest;
    for (const char* name : c.names) {
      // Comparing through std::string compares the characters; two plain pointers would compare
      // addresses.
      if (std::string(name) != c.removed) rest.push_back(name);
    }
    expect_exactly(rest);
  }
}

TEST_F(VariableListTest, NamesMadeInSortedOrderSurviveDeletionsInAnyOrder) {
  // Sorted input, in either direction, is what turns a plain search tree into a chain.
  for (bool ascending : {true, false}) {
    s.variables.delete_all_arrays();
    std::vector<std::string> made;
    for (int i = 0; i < 1000; ++i) {
      char name[8];
      // Padding to four digits makes byte order agree with number order, and v0999 with its
      // terminator fits the eight bytes.
      std::snprintf(name, sizeof name, "v%04d", ascending ? i : 999 - i);
      made.push_back(name);
      ASSERT_NE(s.variables.insert_array(s, name, 1, {}), nullptr);
    }
    std::vector<std::string> kept;
    for (size_t i = 0; i < made.size(); ++i) {
      // Deletes the positions 0, 3, up to 999, which is 334 names, and keeps the other 666.
      if (i % 3 == 0) {
        s.variables.delete_array(made[i]);
      } else {
        kept.push_back(made[i]);
      }
    }
    expect_exactly(kept);
  }
}

TEST_F(VariableListTest, DeletingAnUnknownNameChangesNothing) {
  insert({"b", "a"});
  s.variables.delete_array("c");
  // Differs from b only in case, so b must survive.
  s.variables.delete_array("B");
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.error.code, ErrorCode::none);
}

}  // namespace
}  // namespace gridwork
