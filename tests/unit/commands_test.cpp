// Command recognition: the keyword table's matching and argument rules.
#include "driver/commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "session.h"

namespace gridwork {
namespace {

struct RecognitionCase {
  const char* line;      // as read, with its newline
  int16_t type;          // 0: not a command
  const char* argument;  // nullptr: none
};

class CommandsTest : public ::testing::Test {
 protected:
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err};
};

TEST_F(CommandsTest, KeywordsAndTheirArguments) {
  const RecognitionCase cases[] = {
      {"add:\n", 13, "\n"},
      {"  ADD: ; 7\n", 13, " ; 7\n"},
      {"add: 5\n", 0, nullptr},
      {"add into: total\n", 14, " total\n"},
      {"Add_Into:t;x\n", 14, "t;x\n"},
      {"delete all arrays.\n", 15, nullptr},
      {"delete all arrays. now\n", 0, nullptr},
      {"Delete_All_Variables. ;\n", 15, nullptr},
      {"delete array: A\n", 18, " A\n"},
      {"remove_variable:q\n", 18, "q\n"},
      {"history name:\n", 24, nullptr},
      {"history name: x\n", 0, nullptr},
      {"close history file.\n", 16, nullptr},
      {"close history file\n", 0, nullptr},
      {"open history file: Log.txt ; more\n", 19, " Log.txt ; more\n"},
      {"PRINT: x\n", 20, " x\n"},
      {"print:x\n", 20, "x\n"},
      {"print::x\n", 20, ":x\n"},
      {"printer: x\n", 0, nullptr},
      {"run command: dir;\n", 22, "dir;"},
      {"run_command:   Dir  \n", 22, "Dir"},
      {"run command::ls\n", 22, "ls"},
      {"run command:\n", 22, ""},
      {"show array structure: m\n", 25, " m\n"},
      {"show_variable_structure:m\n", 25, "m\n"},
      {"   Show Arrays.   ;\n", 26, nullptr},
      {"show arrays\n", 0, nullptr},
      {"show_variable_list:\n", 26, nullptr},
      {"_scale 10 4\n", 23, " 10 4"},
      {"_scale: 10 4\n", 23, " 10 4"},
      {"_SCALE 8.3 ; 1\n", 23, " 8.3"},
      {"_scalex = 5\n", 23, "x = 5"},
      {"_scale\n", 23, ""},
      {"endadd\n", 0, nullptr},
      {"x = 1;\n", 0, nullptr},
      {"; show arrays.\n", 0, nullptr},
  };
  for (const RecognitionCase& c : cases) {
    std::optional<CommandRecord> command = recognize_command(s, c.line);
    EXPECT_FALSE(s.driver.end) << c.line;
    if (c.type == 0) {
      EXPECT_FALSE(command.has_value()) << c.line;
      continue;
    }
    ASSERT_TRUE(command.has_value()) << c.line;
    EXPECT_EQ(command->command_type, c.type) << c.line;
    if (c.argument == nullptr) {
      EXPECT_FALSE(command->argument.has_value()) << c.line;
    } else {
      ASSERT_TRUE(command->argument.has_value()) << c.line;
      EXPECT_EQ(*command->argument, c.argument) << c.line;
    }
  }
}

// Every spelling of the table, in mixed letter case, with blanks around it
// and a ';' after; the begins-with keywords with something after them.
TEST_F(CommandsTest, EverySpellingInAnyLetterCase) {
  struct Case {
    const char* line;
    int16_t type;
  };
  const Case cases[] = {
      {" Add: ;\n", 13},
      {"\tADD INTO: t\n", 14},
      {"add_Into:t ;\n", 14},
      {" Delete All Arrays. ;\n", 15},
      {"DELETE ALL VARIABLES.\n", 15},
      {"Delete_All_Arrays.;\n", 15},
      {"delete_all_VARIABLES.  \n", 15},
      {"Delete Array: a\n", 18},
      {"DELETE_ARRAY:a ;\n", 18},
      {" Delete Variable: a\n", 18},
      {"delete_Variable: a;\n", 18},
      {"History Name: ;\n", 24},
      {" HISTORY_NAME:\n", 24},
      {"Close History File. ;\n", 16},
      {"CLOSE_HISTORY_FILE.\n", 16},
      {"Open History File: h.txt\n", 19},
      {"OPEN_history_FILE:h.txt\n", 19},
      {" Print: 1 ;\n", 20},
      {"Remove Array: a\n", 18},
      {"REMOVE_ARRAY: a ;\n", 18},
      {"remove Variable: a\n", 18},
      {"Remove_Variable:a\n", 18},
      {"Run_Command: ls\n", 22},
      {" RUN COMMAND: ls ;\n", 22},
      {"Show Array Structure: m\n", 25},
      {"SHOW VARIABLE STRUCTURE: m ;\n", 25},
      {"show_Array_structure:m\n", 25},
      {"Show_Variable_Structure: m\n", 25},
      {"Show Array List. ;\n", 26},
      {" SHOW VARIABLE LIST.\n", 26},
      {"Show Arrays.\n", 26},
      {"show VARIABLES. ;\n", 26},
      {"Show_Arrays:\n", 26},
      {"SHOW_ARRAY_LIST: ;\n", 26},
      {"Show_Variables:\n", 26},
      {"show_variable_LIST:\n", 26},
      {" _Scale 9 4 ;\n", 23},
  };
  for (const Case& c : cases) {
    std::optional<CommandRecord> command = recognize_command(s, c.line);
    ASSERT_TRUE(command.has_value()) << c.line;
    EXPECT_EQ(command->command_type, c.type) << c.line;
  }
  EXPECT_FALSE(s.driver.end);
}

TEST_F(CommandsTest, ExitAndQuitOnlySetTheEndFlag) {
  for (const char* line : {"exit\n", "  EXIT ;\n", "Quit", "quit; print: 1\n"}) {
    s.driver.end = false;
    EXPECT_FALSE(recognize_command(s, line).has_value()) << line;
    EXPECT_TRUE(s.driver.end) << line;
  }
  for (const char* line : {"exit now\n", "exit.\n", "quitting\n"}) {
    s.driver.end = false;
    EXPECT_FALSE(recognize_command(s, line).has_value()) << line;
    EXPECT_FALSE(s.driver.end) << line;
  }
}

TEST_F(CommandsTest, ClosingNoHistoryFileAndDeletingNoArraysPrintNothing) {
  dispatch_command(s, CommandRecord{16, std::nullopt});
  dispatch_command(s, CommandRecord{15, std::nullopt});
  EXPECT_EQ(out.str(), "");
}

TEST_F(CommandsTest, HistoryReportGoesOnceToTheOpenFile) {
  s.history.file = std::tmpfile();
  ASSERT_NE(s.history.file, nullptr);
  s.history.name = "log.txt";
  dispatch_command(s, CommandRecord{24, std::nullopt});
  EXPECT_EQ(out.str(), "log.txt\nFile is open.\n");
  std::fflush(s.history.file);
  std::rewind(s.history.file);
  std::string copied;
  for (int c; (c = std::fgetc(s.history.file)) != EOF;) copied.push_back(static_cast<char>(c));
  EXPECT_EQ(copied, "log.txt\nFile is open.\n");

  dispatch_command(s, CommandRecord{16, std::nullopt});
  EXPECT_FALSE(s.history.is_open());
  out.str("");
  dispatch_command(s, CommandRecord{24, std::nullopt});
  EXPECT_EQ(out.str(), "log.txt\nFile is closed.\n");
}

}  // namespace
}  // namespace gridwork
