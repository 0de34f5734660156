// Which hint each typed script gets on the error stream, and that the
// answers on the console are the same with hints off.
#include "driver/hints.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/reference_paths.h"
#include "driver/commands.h"
#include "driver/expression_text.h"
#include "driver/main_loop.h"
#include "session.h"
#include "test_session.h"

namespace gridwork {
namespace {

// A script's text goes in through run_script and comes back as these two strings, so a test can
// compare the answers and the hints separately.
struct Streams {
  std::string out;  // the console
  std::string err;  // the error stream
};

// Builds a fresh session for each call, so line numbers, variables and open statements of one
// script cannot reach the next. The flag is set before the loop runs, and the texts are copied out
// before the session dies.
Streams run_script(const std::string& script, bool hints) {
  TestSession t(script);
  t.s.driver.hints = hints;
  run_main_loop(t.s);
  return {t.out.str(), t.err.str()};
}

struct HintCase {
  std::string script;
  // An empty string is an expectation too: the script must get no hint.
  std::string hints;  // every line the error stream gets
};

TEST(Hints, EachScriptGetsItsHintsAndTheSameAnswers) {
  const std::string open_statement =
      "hint: the statement begun on line 1 is still open; end it with ';' or drop it with "
      "Ctrl-C\n";
  // Built from the same constants the program includes, so the expected text follows a change of
  // either path.
  const std::string reference = "hint: the reference is " + std::string(reference_path) +
                                ", examples in " + std::string(examples_path) +
                                ", and man gridwork\n";
  const HintCase cases[] = {
      {"-x^2;\n", "hint: -x^2 is (-x)^2 here; write -(x^2) to negate the power\n"},
      {"y = 2 * -cos(x)^ -2;\n",
       "hint: -cos(x)^-2 is (-cos(x))^-2 here; write -(cos(x)^-2) to negate the power\n"},
      {"print: \"-x^2 \", 1 - x^2, -(x^2), 2^-x\n", ""},
      {"_max_iterations = 5;\nintegral = integ_a_simpson(x, 0, 1, exp(x));\n",
       "hint: _max_iterations is 5, _tolerance 1e-12; allow more iterations "
       "(_max_iterations = 500;) or loosen _tolerance\n"},
      {"show arrays\nexit\nquit\n", open_statement + open_statement},
      {"show arrays.\nexit\n", ""},
      {"add:\nshow arrays.\nendadd\n",
       "hint: the column of values is still open; end it with endadd or drop it with Ctrl-C\n"},
      {"foo(3);\n",
       "hint: [foo] is neither a function nor an array; did you mean cos, floor, log or mod?\n"},
      {"y = 1 + Sqr(4);\n", "hint: [Sqr] is neither a function nor an array; did you mean sqrt?\n"},
      {"create array: qqqq[3];\nqqqq[2] = 1;\nzzzzzz[1];\n",
       "hint: [zzzzzz] is neither a function nor an array; make an array with create array: "
       "zzzzzz[...];\n"},
      {"sine x;\n", "hint: [sine x] is a new variable, not a function call; did you mean sin(...)?\n"},
      {"sine = 1;\nvelocity;\n", ""},
      {"create array: v[3];\nw = v;\n",
       "hint: [w] was just made with one element; a result needs an array of its shape first: "
       "create array: w[...];\n"},
      {"create array: v[3];\nw = 1;\nw = v;\n", ""},
      {"help\n", reference + open_statement},
      {"  ?  \n;\n", reference + open_statement},
  };
  for (const HintCase& c : cases) {
    // The two runs differ in the flag alone, so the second serves as the reference for the console
    // text and must leave the error stream empty.
    Streams typed = run_script(c.script, true);
    Streams read = run_script(c.script, false);
    EXPECT_EQ(typed.err, c.hints) << c.script;
    EXPECT_EQ(typed.out, read.out) << c.script;
    EXPECT_EQ(read.err, "") << c.script;
  }
}

// A sign counts when it stands before the operand of a power, not when it subtracts, sits in the
// exponent or is closed off by brackets.
TEST(ExpressionText, SignedPowersAsTheEvaluatorTakesThem) {
  struct Case {
    const char* text;
    const char* operand;   // nullptr: no sign before a power
    const char* exponent;
  };
  // The operand comes back as typed, with its own brackets: -(x + 1)^3 gives (x + 1) and 3. In
  // -2.5e-3^2 the second minus belongs to the number, so the operand is 2.5e-3. In 3 - x^2 the
  // minus subtracts, so nothing is found.
  const Case cases[] = {
      {"-x^2", "x", "2"},
      {"a = 1, -b[1, 2] ^ c", "b[1, 2]", "c"},
      {"-(x + 1)^3", "(x + 1)", "3"},
      {"(-(x + 1))^3", nullptr, nullptr},
      {"3 - x^2", nullptr, nullptr},
      {"-(x^2)", nullptr, nullptr},
      {"x^-2", nullptr, nullptr},
      {"-x", nullptr, nullptr},
      {"-2.5e-3^2", "2.5e-3", "2"},
  };
  for (const Case& c : cases) {
    std::optional<SignedPower> power = signed_power(c.text);
    // The null case must leave the loop body here, because comparing a string with a null pointer
    // further down is undefined.
    if (c.operand == nullptr) {
      EXPECT_FALSE(power.has_value()) << c.text;
      continue;
    }
    // An assertion rather than an expectation, since the lines below dereference the optional.
    ASSERT_TRUE(power.has_value()) << c.text;
    EXPECT_EQ(power->operand, c.operand) << c.text;
    EXPECT_EQ(power->exponent, c.exponent) << c.text;
  }
}

TEST(ExpressionText, NamesLeaveOutTheArrayACreateStatementShapes) {
  std::vector<TypedName> names = typed_names("create array: m[n, k]");
  // Stops the test before the indexing below could run past the end of a shorter list.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].name, "n");
  EXPECT_EQ(names[1].name, "k");
  // Although n heads the list, it is not marked first: leaving out m does not promote the name
  // after it.
  EXPECT_FALSE(names[0].first);

  // A name may hold a space, so "my var" is one entry and f the other. The space between f and its
  // bracket does not hide the bracket.
  names = typed_names("my var = f (2)");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].first && names[0].assigned && !names[0].bracket_follows);
  EXPECT_TRUE(names[1].bracket_follows);
}

// A NUL typed at a terminal (Ctrl-@) ends a name like any operator.
TEST(ExpressionText, ANulIsATokenOfItsOwn) {
  // The length is given because a string built from the bare literal would stop at the NUL and
  // hold just "a".
  std::vector<TypedName> names = typed_names(std::string("a\0b;", 4));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].name, "a");
  EXPECT_EQ(names[1].name, "b");
}

TEST(ExpressionText, OfACommandOnlyThePrintItemsWithoutTheirTexts) {
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err};
  s.driver.hints = true;
  note_statement(s, "a + 1");
  EXPECT_EQ(s.driver.hint_facts.expressions, "a + 1");
  // The quoted text leaves a comma in its place. Without it the minus would no longer visibly
  // start an item of its own, and -x^2 could be read as a subtraction from what precedes it.
  EXPECT_EQ(expression_text(*recognize_command("print: \"t\" -x^2, y\n")), " , -x^2, y\n");
  EXPECT_EQ(expression_text(*recognize_command("show arrays.")), "");
}

}  // namespace
}  // namespace gridwork
