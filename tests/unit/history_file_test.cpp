// The history file where a transcript cannot show it: a file that refuses
// every write, and what the session holds after each request.
#include "output/history_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "array_session.h"

namespace gridwork {
namespace {

class HistoryFileTest : public ArraySessionTest {};

TEST_F(HistoryFileTest, WritesThatFailAreIgnored) {
  EXPECT_EQ(run("open history file: /dev/full"), "");
  EXPECT_TRUE(s.history.is_open());
  std::string many(200000, 'x');
  s.out.write(many);
  EXPECT_EQ(run("print: 1"), " 1             \n");
  EXPECT_EQ(run("close history file."), "");
  EXPECT_FALSE(s.history.is_open());
}

TEST_F(HistoryFileTest, ANameThatCannotBeOpenedIsKeptWithTheFileClosed) {
  run("open history file: a.txt");
  EXPECT_EQ(run("open history file: \t no/such/dir.txt ;x \n"),
            "Closing history file to open no/such/dir.txt ;x\n"
            "ERROR ON LINE 1:\nMemory overflow file for [no/such/dir.txt ;x].\n");
  EXPECT_FALSE(s.history.is_open());
  EXPECT_EQ(s.history.name, "no/such/dir.txt ;x");
  std::ifstream a("a.txt");
  std::stringstream content;
  content << a.rdbuf();
  EXPECT_EQ(content.str(), "Closing history file to open no/such/dir.txt ;x\n");
}

TEST_F(HistoryFileTest, TheStructureBlockGoesToTheHistoryFileWhole) {
  run("create array: m[2]");
  run("open history file: h.txt");
  std::string block = run("show array structure: m");
  s.history.close();
  std::ifstream h("h.txt");
  std::stringstream content;
  content << h.rdbuf();
  EXPECT_EQ(content.str(), block);
  EXPECT_NE(block.find("dimensions: 2\n"), std::string::npos);
}

}  // namespace
}  // namespace gridwork
