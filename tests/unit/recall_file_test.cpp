// The lasting recall's file: where it is, what it keeps, and that cutting it
// back leaves nothing else behind.
#include "platform/recall_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_directory.h"

namespace gridwork {
namespace {

// An environment variable set for the life of the test, restored after it.
class Setting {
 public:
  Setting(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;
  ~Setting() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(RecallFileTest, KeepsTheLastLinesAndCutsTheFileBackToThem) {
  ScratchDirectory scratch("recall");
  const std::filesystem::path state = std::filesystem::current_path() / "state";
  Setting home("XDG_STATE_HOME", state.string());
  std::optional<RecallFile> recall = RecallFile::locate();
  ASSERT_TRUE(recall);
  EXPECT_TRUE(recall->lines().empty());
  const size_t typed = RecallFile::kept_lines + 5;
  for (size_t i = 0; i < typed; ++i) recall->append("line " + std::to_string(i));
  std::vector<std::string> lines = recall->lines();
  ASSERT_EQ(lines.size(), RecallFile::kept_lines);
  EXPECT_EQ(lines.front(), "line 5");
  EXPECT_EQ(lines.back(), "line " + std::to_string(typed - 1));

  const std::filesystem::path file = state / "gridwork" / "history";
  recall->trim();
  std::string expected;
  for (const std::string& line : lines) expected += line + '\n';
  EXPECT_EQ(contents(file), expected);
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600));
  // Nothing but the file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(RecallFileTest, ARelativeStateDirectoryIsIgnored) {
  ScratchDirectory scratch("recall");
  std::ofstream("plain_file").put('\n');
  Setting state("XDG_STATE_HOME", "relative/state");
  // A home under a plain file, where nothing can ever be made.
  Setting home("HOME", (std::filesystem::current_path() / "plain_file" / "home").string());
  std::optional<RecallFile> recall = RecallFile::locate();
  ASSERT_TRUE(recall);
  recall->append("x = 1;");  // silently nothing
  EXPECT_TRUE(recall->lines().empty());
  EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST(RecallFileTest, NoHomeMeansNoFile) {
  Setting state("XDG_STATE_HOME", "");
  Setting home("HOME", "");
  EXPECT_FALSE(RecallFile::locate());
}

}  // namespace
}  // namespace gridwork
