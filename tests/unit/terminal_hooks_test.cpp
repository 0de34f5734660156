// What Tab completes and which prompt shows, by where the input stands.
#include "driver/terminal_hooks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "session.h"
#include "test_session.h"

namespace gridwork {
namespace {

class TerminalHooksTest : public SessionTest {
 protected:
  void SetUp() override {
    s.variables.insert_array(s, "velocity", 1, {2});
    s.variables.insert_array(s, "Vel2", 1, {1});
    s.variables.insert_array(s, "sqrt_of_v", 1, {1});
  }
};

struct CompletionCase {
  Continuing continuing;           // what the line continues
  const char* before_cursor;       // the text typed so far
  size_t start;                    // where the completed end begins
  std::vector<std::string> words;  // the candidates
};

TEST_F(TerminalHooksTest, CandidatesByWhereTheInputStands) {
  const CompletionCase cases[] = {
      // A function in any letter case, beside an array of the same start.
      {Continuing::nothing, "sq", 0, {"sqrt", "sqrt_of_v"}},
      {Continuing::nothing, "SQR", 0, {"sqrt"}},
      // Arrays in their own letter case, after other text.
      {Continuing::nothing, "print: 2 * vel", 11, {"velocity"}},
      {Continuing::nothing, "x = (Vel", 5, {"Vel2"}},
      {Continuing::nothing, "x = (VEL", 5, {}},
      // Constants and special variables, with the command that shares their start.
      {Continuing::nothing, "  _s", 2, {"_scale", "_sqrt_2"}},
      {Continuing::statement, "_ma", 0, {"_max_iterations"}},
      {Continuing::statement, "_Fund", 0, {"_fund_der_delta"}},
      // Commands and create statements in every spelling, from the line's start.
      {Continuing::nothing, "show a", 0,
       {"show array list.", "show array structure:", "show arrays."}},
      {Continuing::nothing, " Delete_All_", 1, {"delete_all_arrays.", "delete_all_variables."}},
      {Continuing::nothing, "cre", 0, {"create array:", "create_array:"}},
      {Continuing::nothing, "redim", 0, {"redimension array:", "redimension_array:"}},
      // A continued statement holds no command, only names; a column ends
      // with endadd.
      {Continuing::statement, "show a", 5,
       {"abs", "arccos", "arcsin", "arctan", "arctan4", "arctan_4"}},
      {Continuing::column, "end", 0, {"endadd"}},
      {Continuing::column, "q", 0, {}},
      // Nothing after an operator.
      {Continuing::nothing, "velocity + ", 11, {}},
  };
  for (const CompletionCase& c : cases) {
    s.driver.continuing = c.continuing;
    Completions found = complete_input(s, c.before_cursor);
    EXPECT_EQ(found.words, c.words) << c.before_cursor;
    if (!c.words.empty()) {
      EXPECT_EQ(found.start, c.start) << c.before_cursor;
    }
  }
}

TEST_F(TerminalHooksTest, TheOpenBracketOfASpecialFunctionShowsItsForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"root_newton(", "root_newton(variable, start, expression, derivative)"},
      {"y = ROOT_Muller ( ", "root_muller(variable, middle, spread, expression)"},
      {"a = 1, derivative(", "derivative(order, variable, expression)"},
      // Not right after the bracket, or not a special function: names as ever.
      {"root_newton(x", ""},
      {"sqrt(", ""},
      {"velocity(", ""},
  };
  for (const auto& [before_cursor, form] : cases) {
    Completions found = complete_input(s, before_cursor);
    EXPECT_EQ(found.call_form, form) << before_cursor;
    if (*form != '\0') {
      EXPECT_TRUE(found.words.empty()) << before_cursor;
    }
  }
}

TEST_F(TerminalHooksTest, AnEmptyLineOffersEveryCommandSpelling) {
  Completions found = complete_input(s, "");
  EXPECT_EQ(found.words.size(), 39u + 6u);  // the keyword table and the create prefixes
}

TEST_F(TerminalHooksTest, TheContinuationPromptShowsWhileAStatementOrColumnIsOpen) {
  EXPECT_STREQ(prompt_for(s), "gw> ");
  s.driver.continuing = Continuing::statement;
  EXPECT_STREQ(prompt_for(s), "... ");
  s.driver.continuing = Continuing::column;
  EXPECT_STREQ(prompt_for(s), "... ");
}

}  // namespace
}  // namespace gridwork
