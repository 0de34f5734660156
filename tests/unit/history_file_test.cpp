// The history file where a transcript cannot show it: a file that refuses
// every write, the file of the script being read, and what the session holds
// after each request.
#include "output/history_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "test_session.h"

namespace gridwork {
namespace {

// Sends history requests through a session and checks the text they return, the state the session
// keeps and the bytes that reach the disk. The files are named relative to the scratch directory.
class HistoryFileTest : public SessionTest {};

// Standard input reads from a file of the scratch directory while it lives.
class StandardInputFrom {
 public:
  // The duplicate is taken in the initializer, before the body puts the file on descriptor 0;
  // afterwards the original could no longer be reached.
  explicit StandardInputFrom(const char* path) : saved_(::dup(STDIN_FILENO)) {
    int file = ::open(path, O_RDONLY);
    ::dup2(file, STDIN_FILENO);
    ::close(file);
  }
  // A copy would restore and close the same saved descriptor a second time.
  StandardInputFrom(const StandardInputFrom&) = delete;
  StandardInputFrom& operator=(const StandardInputFrom&) = delete;
  // The original goes back onto descriptor 0 before its duplicate is closed, since the duplicate
  // is the last hold on it.
  ~StandardInputFrom() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;  // the test program's own standard input
};

std::string contents_of(const char* path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST_F(HistoryFileTest, WritesThatFailAreIgnored) {
  // On Linux /dev/full opens normally and then fails writes with "no space left", so the request
  // itself succeeds.
  EXPECT_EQ(run("open history file: /dev/full"), "");
  EXPECT_TRUE(s.history.is_open());
  // Far more than a usual stdio buffer holds, so writing fails while the file is still open and
  // not just at the close.
  std::string many(200000, 'x');
  s.out.write(many);
  EXPECT_EQ(run("print: 1"), " 1             \n");
  EXPECT_EQ(run("close history file."), "");
  EXPECT_FALSE(s.history.is_open());
}

TEST_F(HistoryFileTest, ANameThatCannotBeOpenedIsKeptWithTheFileClosed) {
  run("open history file: a.txt");
  // The outer white space is trimmed from the name, while the inner space and the ';' stay part of
  // it.
  EXPECT_EQ(run("open history file: \t no/such/dir.txt ;x \n"),
            "Closing history file to open no/such/dir.txt ;x\n"
            "ERROR ON LINE 1:\nMemory overflow file for [no/such/dir.txt ;x].\n");
  EXPECT_FALSE(s.history.is_open());
  EXPECT_EQ(s.history.name, "no/such/dir.txt ;x");
  // The old file receives the closing message, as it is still open at that point, but not the
  // error that follows.
  std::ifstream a("a.txt");
  std::stringstream content;
  content << a.rdbuf();
  EXPECT_EQ(content.str(), "Closing history file to open no/such/dir.txt ;x\n");
}

TEST_F(HistoryFileTest, TheFileStandardInputReadsIsRefusedUnderAnyName) {
  std::ofstream("script.gw") << "print: 1\n";
  // A hard link is the same file under a second name, so comparing names could not detect it.
  ASSERT_EQ(::link("script.gw", "other name.gw"), 0);
  StandardInputFrom input("script.gw");
  for (std::string name : {"script.gw", "other name.gw", "/dev/stdin"}) {
    EXPECT_EQ(run("open history file: " + name),
              "ERROR ON LINE 1:\nMemory overflow file for [" + name + "].\n");
    EXPECT_FALSE(s.history.is_open());
  }
  // The contents show that the refusal came before anything truncated the script.
  EXPECT_EQ(contents_of("script.gw"), "print: 1\n");
}

TEST_F(HistoryFileTest, TheStructureBlockGoesToTheHistoryFileWhole) {
  run("create array: m[2]");
  run("open history file: h.txt");
  std::string block = run("show array structure: m");
  // Closing flushes what is still buffered, so the read below sees the whole block.
  s.history.close();
  std::ifstream h("h.txt");
  std::stringstream content;
  content << h.rdbuf();
  EXPECT_EQ(content.str(), block);
  // Without this, an empty block and an empty file would pass as equal.
  EXPECT_NE(block.find("dimensions: 2\n"), std::string::npos);
}

}  // namespace
}  // namespace gridwork
