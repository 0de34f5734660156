// Command recognition: the keyword table's matching and argument rules.
#include "driver/commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "session.h"
#include "test_session.h"

namespace gridwork {
namespace {

using enum CommandType;

// Most of these tests hand one line to recognize_command, which needs no session, and check the
// command type it returns and, where it matters, the argument text. The others build a
// CommandRecord by hand, pass it to dispatch_command and look at the fixture's session and output.
// Recognition and execution are thus tested apart.
struct RecognitionCase {
  const char* line;                 // as read, with its newline
  std::optional<CommandType> type;  // none: not a command
  // nullptr and "" differ: nullptr requires a record without an argument, "" requires one that is
  // present but empty, as for "run command:" with nothing after it.
  const char* argument;             // nullptr: none
};

using CommandsTest = SessionTest;

// Each refused row is a near miss of an accepted one. "add:" may be followed only by blanks or a
// ';' part, so "add: 5" is no command, and "show arrays" lacks its full stop.
TEST_F(CommandsTest, KeywordsAndTheirArguments) {
  // The argument is cut differently by keyword. Most pass on the raw rest of the line: "print:x\n"
  // gives "x\n". run_command trims blanks and the newline but keeps a ';', and drops a second
  // colon, so "run command::ls" gives "ls" where "print::x" gives ":x". set_scale stops at the ';'
  // and keeps the leading blank: "_SCALE 8.3 ; 1" gives " 8.3". It needs no separator either, so
  // "_scalex = 5" matches with "x = 5".
  const RecognitionCase cases[] = {
      {"add:\n", column_add_shown, "\n"},
      {"  ADD: ; 7\n", column_add_shown, " ; 7\n"},
      {"add: 5\n", std::nullopt, nullptr},
      {"add into: total\n", column_add_into, " total\n"},
      {"Add_Into:t;x\n", column_add_into, "t;x\n"},
      {"delete all arrays.\n", delete_all, nullptr},
      {"delete all arrays. now\n", std::nullopt, nullptr},
      {"Delete_All_Variables. ;\n", delete_all, nullptr},
      {"delete array: A\n", delete_one, " A\n"},
      {"remove_variable:q\n", delete_one, "q\n"},
      {"history name:\n", history_report, nullptr},
      {"history name: x\n", std::nullopt, nullptr},
      {"close history file.\n", close_history, nullptr},
      {"close history file\n", std::nullopt, nullptr},
      {"open history file: Log.txt ; more\n", open_history, " Log.txt ; more\n"},
      {"PRINT: x\n", print_items, " x\n"},
      {"print:x\n", print_items, "x\n"},
      {"print::x\n", print_items, ":x\n"},
      {"printer: x\n", std::nullopt, nullptr},
      {"run command: dir;\n", run_command, "dir;"},
      {"run_command:   Dir  \n", run_command, "Dir"},
      {"run command::ls\n", run_command, "ls"},
      {"run command:\n", run_command, ""},
      {"show array structure: m\n", show_structure, " m\n"},
      {"show_variable_structure:m\n", show_structure, "m\n"},
      {"   Show Arrays.   ;\n", show_list, nullptr},
      {"show arrays\n", std::nullopt, nullptr},
      {"show_variable_list:\n", show_list, nullptr},
      {"_scale 10 4\n", set_scale, " 10 4"},
      {"_scale: 10 4\n", set_scale, " 10 4"},
      {"_SCALE 8.3 ; 1\n", set_scale, " 8.3"},
      {"_scalex = 5\n", set_scale, "x = 5"},
      {"_scale\n", set_scale, ""},
      {"endadd\n", std::nullopt, nullptr},
      {"x = 1;\n", std::nullopt, nullptr},
      {"; show arrays.\n", std::nullopt, nullptr},
  };
  for (const RecognitionCase& c : cases) {
    std::optional<CommandRecord> command = recognize_command(c.line);
    if (!c.type) {
      EXPECT_FALSE(command.has_value()) << c.line;
      // There is no record to look into for a refused line, so the checks below are skipped.
      continue;
    }
    // ASSERT rather than EXPECT, because the next lines dereference the optional.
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
  // Only the type is compared here; the argument rules are covered by the test above.
  struct Case {
    const char* line;
    CommandType type;
  };
  // Words may be joined by blanks or underscores, and "array" and "variable" are interchangeable.
  // The list commands also change their ending: "Show Arrays." takes a full stop, "Show_Arrays:" a
  // colon.
  const Case cases[] = {
      {" Add: ;\n", column_add_shown},
      {"\tADD INTO: t\n", column_add_into},
      {"add_Into:t ;\n", column_add_into},
      {" Delete All Arrays. ;\n", delete_all},
      {"DELETE ALL VARIABLES.\n", delete_all},
      {"Delete_All_Arrays.;\n", delete_all},
      {"delete_all_VARIABLES.  \n", delete_all},
      {"Delete Array: a\n", delete_one},
      {"DELETE_ARRAY:a ;\n", delete_one},
      {" Delete Variable: a\n", delete_one},
      {"delete_Variable: a;\n", delete_one},
      {"History Name: ;\n", history_report},
      {" HISTORY_NAME:\n", history_report},
      {"Close History File. ;\n", close_history},
      {"CLOSE_HISTORY_FILE.\n", close_history},
      {"Open History File: h.txt\n", open_history},
      {"OPEN_history_FILE:h.txt\n", open_history},
      {" Print: 1 ;\n", print_items},
      {"Remove Array: a\n", delete_one},
      {"REMOVE_ARRAY: a ;\n", delete_one},
      {"remove Variable: a\n", delete_one},
      {"Remove_Variable:a\n", delete_one},
      {"Run_Command: ls\n", run_command},
      {" RUN COMMAND: ls ;\n", run_command},
      {"Show Array Structure: m\n", show_structure},
      {"SHOW VARIABLE STRUCTURE: m ;\n", show_structure},
      {"show_Array_structure:m\n", show_structure},
      {"Show_Variable_Structure: m\n", show_structure},
      {"Show Array List. ;\n", show_list},
      {" SHOW VARIABLE LIST.\n", show_list},
      {"Show Arrays.\n", show_list},
      {"show VARIABLES. ;\n", show_list},
      {"Show_Arrays:\n", show_list},
      {"SHOW_ARRAY_LIST: ;\n", show_list},
      {"Show_Variables:\n", show_list},
      {"show_variable_LIST:\n", show_list},
      {" _Scale 9 4 ;\n", set_scale},
  };
  for (const Case& c : cases) {
    std::optional<CommandRecord> command = recognize_command(c.line);
    ASSERT_TRUE(command.has_value()) << c.line;
    EXPECT_EQ(command->command_type, c.type) << c.line;
  }
}

TEST_F(CommandsTest, ExitAndQuitEndTheRunWhenCarriedOut) {
  // "Quit" shows that the newline is not required, and "quit; print: 1" that text after the ';'
  // does not hinder the match.
  for (const char* line : {"exit\n", "  EXIT ;\n", "Quit", "quit; print: 1\n"}) {
    std::optional<CommandRecord> command = recognize_command(line);
    ASSERT_TRUE(command.has_value()) << line;
    EXPECT_EQ(command->command_type, end_run) << line;
    EXPECT_FALSE(command->argument.has_value()) << line;
  }
  for (const char* line : {"exit now\n", "exit.\n", "quitting\n"}) {
    EXPECT_FALSE(recognize_command(line).has_value()) << line;
  }
  // Recognizing the lines above must not have ended the run; that happens only when the command is
  // dispatched.
  EXPECT_FALSE(s.driver.end);
  dispatch_command(s, CommandRecord{end_run, std::nullopt});
  EXPECT_TRUE(s.driver.end);
  EXPECT_EQ(out.str(), "");
}

// Both commands meet a new session with nothing to close or delete, and must treat that as done,
// without a message.
TEST_F(CommandsTest, ClosingNoHistoryFileAndDeletingNoArraysPrintNothing) {
  dispatch_command(s, CommandRecord{close_history, std::nullopt});
  dispatch_command(s, CommandRecord{delete_all, std::nullopt});
  EXPECT_EQ(out.str(), "");
}

TEST_F(CommandsTest, HistoryReportGoesOnceToTheOpenFile) {
  // A nameless temporary file that vanishes when closed. The session holds it from here on, and
  // the close_history command below closes it, so the test must not.
  s.history.file = std::tmpfile();
  ASSERT_NE(s.history.file, nullptr);
  // Set by hand, since the file was not opened through the open_history command.
  s.history.name = "log.txt";
  dispatch_command(s, CommandRecord{history_report, std::nullopt});
  EXPECT_EQ(out.str(), "log.txt\nFile is open.\n");
  // The same stream is now read after being written, which C allows only after a flush or a
  // repositioning in between.
  std::fflush(s.history.file);
  std::rewind(s.history.file);
  std::string copied;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(s.history.file)) != EOF;) copied.push_back(static_cast<char>(c));
  // The whole content is compared, so a report copied to the file twice would fail.
  EXPECT_EQ(copied, "log.txt\nFile is open.\n");

  dispatch_command(s, CommandRecord{close_history, std::nullopt});
  EXPECT_FALSE(s.history.is_open());
  // Emptied so that the last comparison sees the second report alone.
  out.str("");
  dispatch_command(s, CommandRecord{history_report, std::nullopt});
  // The name outlives the file: after closing, the report still gives it, with the other state.
  EXPECT_EQ(out.str(), "log.txt\nFile is closed.\n");
}

}  // namespace
}  // namespace gridwork
