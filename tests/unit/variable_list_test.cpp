// The variable list: ordering, lookup and the defined deletion rules.
#include "storage/variable_list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "error_code_output.h"
#include "session.h"

namespace gridwork {
namespace {

class VariableListTest : public ::testing::Test {
 protected:
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err};

  void insert(std::initializer_list<const char*> names) {
    for (const char* name : names) ASSERT_NE(s.variables.insert_array(s, name, 1, {}), nullptr);
  }
  std::vector<std::string> names() {
    std::vector<std::string> listed;
    s.variables.for_each([&](ArrayRecord& r) { listed.push_back(*r.name); });
    return listed;
  }
  VariableListNode* node(const char* name) {
    FindResult found = s.variables.find_array(name);
    EXPECT_TRUE(found.found) << name;
    return found.node;
  }
  // Every node's parent link matches the child link that reaches it.
  void expect_parents_consistent(VariableListNode* n, VariableListNode* parent) {
    if (n == nullptr) return;
    EXPECT_EQ(n->parent, parent) << *n->record->name;
    expect_parents_consistent(n->left.get(), n);
    expect_parents_consistent(n->right.get(), n);
  }
};

TEST_F(VariableListTest, ListsInByteOrderWithUpperCaseFirst) {
  insert({"c", "a", "b", "A", "ab", "_x"});
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "_x", "a", "ab", "b", "c"}));
}

TEST_F(VariableListTest, FindGivesTheNodeANewNameWouldHangUnder) {
  EXPECT_EQ(s.variables.find_array("x").node, nullptr);
  insert({"m", "f"});
  FindResult missing = s.variables.find_array("g");
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(*missing.node->record->name, "f");
}

TEST_F(VariableListTest, InsertingAnExistingNameRaisesErrorEightAndKeepsTheList) {
  insert({"x"});
  ArrayRecord* existing = node("x")->record.get();
  EXPECT_EQ(s.variables.insert_array(s, "x", 1, {}), existing);
  EXPECT_EQ(s.error.code, ErrorCode::cannot_create_array);
  EXPECT_EQ(s.error.detail, " because [x] already exists");
}

TEST_F(VariableListTest, MoreThanThreeDimensionsAreRefusedBeforeAnythingIsMade) {
  EXPECT_EQ(s.variables.insert_array(s, "q", 4, {1, 1, 1, 1}), nullptr);
  EXPECT_EQ(s.error.code, ErrorCode::too_many_dimensions);
  EXPECT_TRUE(s.variables.empty());
}

TEST_F(VariableListTest, DeletingTheRootWithBothSubtreesHangsTheRightBelowTheLeftEdge) {
  insert({"m", "f", "t", "h", "p"});
  s.variables.delete_array("m");
  EXPECT_EQ(*s.variables.root()->record->name, "f");
  EXPECT_EQ(s.variables.root()->parent, nullptr);
  // h was the last node on f's right-hand edge; t now hangs there.
  EXPECT_EQ(node("t")->parent, node("h"));
  EXPECT_EQ(names(), (std::vector<std::string>{"f", "h", "p", "t"}));
  expect_parents_consistent(s.variables.root(), nullptr);
}

TEST_F(VariableListTest, DeletingAnInnerNodeFollowsTheDefinedRules) {
  struct Case {
    std::initializer_list<const char*> names;
    const char* removed;
    const char* moved;         // the node that takes a new parent
    const char* new_parent;    // nullptr: none expected to move
  };
  const Case cases[] = {
      {{"m", "f", "c"}, "c", nullptr, nullptr},            // a leaf
      {{"m", "f", "c"}, "f", "c", "m"},                    // only a left subtree
      {{"m", "f", "h"}, "f", "h", "m"},                    // only a right subtree
      {{"m", "f", "c", "h", "d", "e"}, "f", "h", "e"},     // both: right goes below c's edge end
      {{"a", "m", "f", "t"}, "m", "f", "a"},               // both, as a right child
  };
  for (const Case& c : cases) {
    s.variables.delete_all_arrays();
    insert(c.names);
    s.variables.delete_array(c.removed);
    EXPECT_FALSE(s.variables.find_array(c.removed).found) << c.removed;
    if (c.moved) {
      EXPECT_EQ(node(c.moved)->parent, node(c.new_parent)) << c.removed;
    }
    for (const char* name : c.names) {
      if (std::string(name) != c.removed) {
        EXPECT_TRUE(s.variables.find_array(name).found) << name;
      }
    }
    expect_parents_consistent(s.variables.root(), nullptr);
  }
}

TEST_F(VariableListTest, DeletingAnUnknownNameChangesNothing) {
  insert({"b", "a"});
  s.variables.delete_array("c");
  s.variables.delete_array("B");
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.error.code, ErrorCode::none);
}

}  // namespace
}  // namespace gridwork
