// The expression compiler: the lexicon tables, token extents, the compiled
// form of each statement kind, every compile-time error and what a failed
// compile leaves behind.
#include <fenv.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "storage/element_storage.h"
#include "compiler/compiled_statement.h"
#include "compiler/lexicon.h"
#include "compiler/opcodes.h"
#include "compiler/scanner.h"
#include "compiler/statement_compiler.h"
#include "disassembler.h"
#include "error_code_output.h"
#include "session.h"
#include "test_session.h"

namespace gridwork {
namespace {

// A session holding a (one dimension, three elements), b, m (2 by 2) and x.
struct World : TestSession {
  // The shapes matter to the cases below. The three elements of a make `a = 1 = 2` report
  // not_enough_data, where the single-element x gives too_many_equal_signs. The 2 by 2 shape of m
  // is the count of 4 expected after `redimension array: m`.
  World() {
    s.variables.insert_array(s, "a", 1, {3});
    s.variables.insert_array(s, "b", 1, {});
    s.variables.insert_array(s, "m", 2, {2, 2});
    s.variables.insert_array(s, "x", 1, {});
  }
  // A null record from find_array means the name is absent. The failure cases use this to tell a
  // removed array from one that stayed.
  bool has(const std::string& name) { return s.variables.find_array(name) != nullptr; }
  ArrayRecord* array(const std::string& name) {
    return s.variables.find_array(name);
  }
};

// A named operand by its name, a literal as '#' and its value.
std::string describe(const ArrayRecord* operand) {
  // A record without a name is a literal, and its value sits in its first element.
  if (operand->name) return *operand->name;
  char value[40];
  // Seventeen significant digits tell any two doubles apart, so _PI shows as #3.1415926535897931.
  // The longest result, with sign, point and exponent, still fits in the 40 bytes.
  std::snprintf(value, sizeof value, "#%.17g", operand->elements[0]);
  return value;
}

// Order and repeats are kept: `derivative_1(x, x^2)` gives x, x, #2. A case therefore fails when
// an operand is merged with an equal one or moved.
std::vector<std::string> describe(const OperandList& operands) {
  std::vector<std::string> described;
  for (const ArrayRecord* operand : operands) described.push_back(describe(operand));
  return described;
}

// One statement and the compiled form it must have. The fields are compared in full, so a case
// pins the operand list as tightly as the codes.
struct CompileCase {
  const char* text;
  const char* codes;       // disassembled, without the final end
  // Includes arrays that have no operand code of their own. In `m = 1, 2, 3, 4` the assign code
  // stands for m, so five operands go with four operand codes.
  std::vector<std::string> operands;
  const char* target;      // nullptr: none
  // Zero when the statement calls no special function, otherwise the code of one such as
  // fn_root_newton.
  uint16_t special_code;
};

// A failed ASSERT leaves only this function, so the calling loop still goes on to its next case.
// The asserts come before the first use of the statement pointer, which is null after a failed
// compile.
void expect_compiles(const CompileCase& c) {
  SCOPED_TRACE(c.text);
  // Each case gets its own session because compiling can add arrays. The c made by one `create
  // array` would make the next case that creates c fail as already existing.
  World w;
  StatementPtr statement = compile_statement(w.s, c.text);
  ASSERT_EQ(w.s.error.code, ErrorCode::none) << w.s.error.detail;
  ASSERT_NE(statement, nullptr);
  // Only the last end is added here. The end that closes the subscript of an element assignment is
  // part of the case's own text.
  EXPECT_EQ(disassemble(statement->codes), std::string(c.codes) + " end");
  EXPECT_EQ(describe(statement->operands), c.operands);
  if (c.target == nullptr) {
    EXPECT_EQ(statement->target, nullptr);
  } else {
    ASSERT_NE(statement->target, nullptr);
    // Compares pointers, not names: the target is the same record as the first operand. A copy
    // with an equal name would not pass.
    EXPECT_EQ(statement->target, statement->operands.front());
    EXPECT_EQ(*statement->target->name, c.target);
  }
  EXPECT_EQ(statement->special_code, c.special_code);
  // Every unnamed operand is one of the statement's own literals.
  size_t unnamed = 0;
  for (const ArrayRecord* operand : statement->operands) {
    if (operand->name) continue;
    ++unnamed;
    bool owned = false;
    // Ownership is tested by address, so a literal that merely has the same value elsewhere does
    // not count.
    for (const ArrayPtr& literal : statement->literals) owned = owned || literal.get() == operand;
    EXPECT_TRUE(owned) << describe(operand);
  }
  // The loop above proves that each unnamed operand has an owner. The equal count also catches a
  // surplus literal that the statement keeps without an operand for it.
  EXPECT_EQ(statement->literals.size(), unnamed);
}

// Shows how codes and operands pair up. In `m[2, 1] = x + 1`, element_assign stands for m, the
// subscript takes #2 and #1 and closes with its own end, and the right side takes x and #1. Commas
// become item_separator in a value list or a special function's arguments, but comma inside
// subscripts and dimension lists.
TEST(CompilerTest, WorkedExamples) {
  const CompileCase cases[] = {
      {"a + b * 2", "operand add operand multiply operand", {"a", "b", "#2"}, nullptr, 0},
      {"m = 1, 2, 3, 4",
       "assign operand item_separator operand item_separator operand item_separator operand",
       {"m", "#1", "#2", "#3", "#4"}, "m", 0},
      {"m[2, 1] = x + 1", "element_assign open operand comma operand close end operand add operand",
       {"m", "#2", "#1", "x", "#1"}, "m", 0},
      {"create array: c[2, 3]", "create open operand comma operand close", {"c", "#2", "#3"},
       nullptr, 0},
      {"sin(a[1])", "sin open subscript open operand close close", {"a", "#1"}, nullptr, 0},
      {"derivative_1(x, x^2)", "derivative_1 open operand item_separator operand power operand",
       {"x", "x", "#2"}, nullptr, fn_derivative_1},
      {"a = -b", "assign subtract operand", {"a", "b"}, "a", 0},
  };
  for (const CompileCase& c : cases) expect_compiles(c);
}

// Pins forms that are easy to change by accident. A leading minus stays a subtract code and is not
// folded into the literal. A function name without a bracket is a plain variable. With two special
// functions in one value list the later one sets special_code. Redimensioning an unknown array
// such as y compiles to create, while the existing m gives redimension.
TEST(CompilerTest, StatementForms) {
  const CompileCase cases[] = {
      // The scanner puts in no operator between two operands.
      {"2x", "operand operand", {"#2", "x"}, nullptr, 0},
      {"0x1A", "operand operand", {"#0", "x1A"}, nullptr, 0},
      {"a[1}", "subscript open operand close", {"a", "#1"}, nullptr, 0},
      {"2 * -3", "operand multiply subtract operand", {"#2", "#3"}, nullptr, 0},
      {"-(2)", "subtract open operand close", {"#2"}, nullptr, 0},
      {"8 \" 2", "operand divide operand", {"#8", "#2"}, nullptr, 0},
      {"_PI", "operand", {"#3.1415926535897931"}, nullptr, 0},
      {"sin", "operand", {"sin"}, nullptr, 0},
      {"sin (x)", "sin open operand close", {"x"}, nullptr, 0},
      {"arctan4(x, 1)", "arctan4 open operand comma operand close", {"x", "#1"}, nullptr, 0},
      {"ARCTAN_4(x, 1)", "arctan4 open operand comma operand close", {"x", "#1"}, nullptr, 0},
      {"_Tolerance + 1", "operand add operand", {"_tolerance", "#1"}, nullptr, 0},
      {"_tolerance[1] = 1e-8", "element_assign open operand close end operand",
       {"_tolerance", "#1", "#1e-08"}, "_tolerance", 0},
      // The codes before the = go, but b stays among the operands.
      {"a + b = 5", "assign operand", {"a", "b", "#5"}, "a", 0},
      {"a = 1, 2", "assign operand item_separator operand", {"a", "#1", "#2"}, "a", 0},
      {"a = derivative_1(x, x^2), derivative_2(x, x^2)",
       "assign derivative_1 open operand item_separator operand power operand item_separator "
       "derivative_2 open operand item_separator operand power operand",
       {"a", "x", "x", "#2", "x", "x", "#2"}, "a", fn_derivative_2},
      {"m[1, 2] = derivative_1(x, x^2)",
       "element_assign open operand comma operand close end "
       "derivative_1 open operand item_separator operand power operand",
       {"m", "#1", "#2", "x", "x", "#2"}, "m", fn_derivative_1},
      {"derivative(x, 2, x^2)",
       "derivative open operand item_separator operand item_separator operand power operand",
       {"x", "#2", "x", "#2"}, nullptr, fn_derivative},
      {"root_newton(x, x^2 - 2, 0, 2)",
       "root_newton open operand item_separator operand power operand subtract operand "
       "item_separator operand item_separator operand",
       {"x", "x", "#2", "#2", "#0", "#2"}, nullptr, fn_root_newton},
      // The commas of a dimension list are not counted; a subscript's are.
      {"create array: c[m[1, 2], 3]",
       "create open subscript open operand comma operand close comma operand close",
       {"c", "m", "#1", "#2", "#3"}, nullptr, 0},
      {"DIMENSION_ARRAY: c[2]", "create open operand close", {"c", "#2"}, nullptr, 0},
      {"redimension array: m[3]", "redimension open operand close", {"m", "#3"}, nullptr, 0},
      {"redimension array: y[4]", "create open operand close", {"y", "#4"}, nullptr, 0},
      // After a prefix the name is the array's, whatever function it spells.
      {"create array: sin[3]", "create open operand close", {"sin", "#3"}, nullptr, 0},
      // Nothing after the statement's ';' is read.
      {"b + 1; zz", "operand add operand", {"b", "#1"}, nullptr, 0},
      {"b\n+\n1", "operand add operand", {"b", "#1"}, nullptr, 0},
  };
  for (const CompileCase& c : cases) expect_compiles(c);
}

// A null statement is not by itself a failure, so a caller has to look at the error code as well.
// `create array: n` has no dimension list and does its work during the compile: the array is there
// afterwards with one element, and nothing is left to run.
TEST(CompilerTest, StatementsThatCompileToNothing) {
  struct Case {
    const char* text;
    const char* made;        // the array the statement leaves behind, or nullptr
    // Read only when made is set; the loop skips it for the blank statements.
    uint32_t element_count;  // its element count afterwards
  };
  const Case cases[] = {
      {"", nullptr, 0},
      {"   \n", nullptr, 0},
      {"create array: n", "n", 1},
      {"create array: _PI", "_PI", 1},
      {"redimension array: m", "m", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    EXPECT_EQ(compile_statement(w.s, c.text), nullptr);
    EXPECT_EQ(w.s.error.code, ErrorCode::none);
    if (c.made == nullptr) continue;
    ArrayRecord* made = w.array(c.made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->element_count, c.element_count);
  }
}

// The detail is matched exactly, including spaces: the text for an existing array starts with a
// blank.
struct ErrorCase {
  const char* text;
  ErrorCode code;
  const char* detail;
};

// Which error wins depends on what is found first. `(` reports its last character, not the missing
// bracket, while `a[1` reports the brackets. Before a closing bracket, a comma as in `(a,)` gives
// misplaced_closing but an operator as in `(2 + )` gives adjacent_operators. White space at the
// end is passed over, so `(1 + 2) *  \n` names the star.
TEST(CompilerTest, CompileTimeErrors) {
  using enum ErrorCode;
  const ErrorCase cases[] = {
      {"2 * * 3", adjacent_operators, ""},
      {"(2 + )", adjacent_operators, ""},
      {"()", adjacent_operators, ""},
      {"2 , , 3", adjacent_operators, ""},
      {"_pi = 3", constant_as_variable, ""},
      {"5 = x", constant_as_variable, ""},
      {"create array: 9x[3]", cannot_create_array, "with first character [9]"},
      {"create array: [3]", cannot_create_array, "without a name"},
      {"create array: _pi[2]", cannot_create_array, "[_pi]; it is a reserved constant name"},
      {"create array: _Tolerance[2]", cannot_create_array,
       "[_Tolerance]; it is a reserved variable name"},
      {"redimension array: _TOLERANCE[2]", cannot_create_array,
       "[_TOLERANCE]; it is a reserved variable name"},
      {"create array: x[3]", cannot_create_array, " because [x] already exists"},
      {"a = 1 = 2", not_enough_data, "assignment"},
      {"a[1, 2] = 5", not_enough_data, "assignment"},
      {"1.5e", malformed_equation, ""},
      {"3e+", malformed_equation, ""},
      {"x = 1 = 2", too_many_equal_signs, ""},
      {"mod(a)", invalid_function_usage, ""},
      {"sin(a, b)", invalid_function_usage, ""},
      {"1 +", invalid_last_character, "[+]"},
      {"(1 + 2) *  \n", invalid_last_character, "[*]"},
      {"(", invalid_last_character, "[(]"},
      {"(a,)", misplaced_closing, ""},
      {"f(,1)", misplaced_opening, ""},
      {"(,", misplaced_opening, ""},
      {"= 3", no_variable_before_equals, ""},
      {"derivative_1(x, x^2) + 1", special_function_misplaced, ""},
      {"1 + derivative_1(x, x^2)", special_function_misplaced, ""},
      {"derivative_1(derivative_2(x, x), x)", special_function_misplaced, ""},
      {"derivative_1(x + 1, x^2)", derivative_syntax, ""},
      {"derivative_2(a[1], x)", derivative_syntax, ""},
      {"derivative(x, x + 1, x^2)", fundamental_derivative_syntax, ""},
      {"integ_a_simpson(2 * x, x, 0, 1)", integral_syntax, ""},
      {"root_secant((x), x^2, 0, 1)", root_syntax, ""},
      {"a[1", unbalanced_brackets, ""},
      {"a)", unbalanced_brackets, ""},
      {"(a = 1)", unbalanced_brackets, ""},
      {"my#var + 1", illegal_variable_name, "[my#var]"},
      {"a:b", illegal_variable_name, "[a:b]"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    EXPECT_EQ(compile_statement(w.s, c.text), nullptr);
    EXPECT_EQ(w.s.error.code, c.code);
    EXPECT_EQ(w.s.error.detail, c.detail);
  }
}

// The error lives in the session and outlasts the compile that set it. The next compile has to
// reset both the code and the detail, here [+], or a good statement would look failed to a caller
// that checks the session.
TEST(CompilerTest, CompileClearsAnEarlierError) {
  World w;
  ASSERT_EQ(compile_statement(w.s, "1 +"), nullptr);
  ASSERT_EQ(w.s.error.code, ErrorCode::invalid_last_character);
  EXPECT_NE(compile_statement(w.s, "1 + 2"), nullptr);
  EXPECT_EQ(w.s.error.code, ErrorCode::none);
  EXPECT_EQ(w.s.error.detail, "");
}

// The separator count takes the target's element count on its low 16 bits:
// 65,537 elements count as one, so a second '=' finds nothing pending.
TEST(CompilerTest, PendingSeparatorsUseTheLowSixteenBitsOfTheElementCount) {
  using enum ErrorCode;
  struct Case {
    uint32_t element_count;
    ErrorCode code;
  };
  // With n as the low 16 bits of the count, n - 1 separators are owed when the second '=' comes.
  // 65,537 and 1 both give n = 1, so nothing is owed and the sign itself is the error. 65,536
  // gives n = 0 and 3 gives n = 3; in both the pending number is not zero, hence not_enough_data.
  for (Case c : {Case{65537, too_many_equal_signs}, Case{65536, not_enough_data},
                 Case{3, not_enough_data}, Case{1, too_many_equal_signs}}) {
    SCOPED_TRACE(c.element_count);
    World w;
    ArrayRecord* x = w.array("x");
    // Only the count is changed. The storage of x stays as it was, so the large sizes cost no
    // memory, but the elements must not be touched while the count is false.
    x->element_count = c.element_count;
    EXPECT_EQ(compile_statement(w.s, "x = 1 = 2"), nullptr);
    EXPECT_EQ(w.s.error.code, c.code);
    // Put back before w is destroyed, so that the session is torn down with a count that matches
    // the storage.
    x->element_count = 1;
  }
}

// An array that a failing create or redimension has just made is taken out again, as c and y are
// here. An array that existed before stays, as m and x do. Variables made because an expression
// mentions them also stay: `y = q +` leaves both y and q.
TEST(CompilerTest, WhatAFailedCompileLeavesBehind) {
  struct Case {
    const char* text;
    // Names that must still be found after the failure; an empty list checks nothing.
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {"create array: c[2, ]", {}, {"c"}},
      {"create array: c[3", {}, {"c"}},
      {"redimension array: y[4", {}, {"y"}},
      {"redimension array: m[4", {"m"}, {}},
      {"create array: x[3]", {"x"}, {}},
      {"y = q +", {"y", "q"}, {}},
      {"q + derivative_1(x, x^2)", {"q"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    EXPECT_EQ(compile_statement(w.s, c.text), nullptr);
    // Any error will do here, since the exact codes are the business of CompileTimeErrors.
    EXPECT_NE(w.s.error.code, ErrorCode::none);
    for (const char* name : c.present) EXPECT_TRUE(w.has(name)) << name;
    for (const char* name : c.absent) EXPECT_FALSE(w.has(name)) << name;
  }
}

TEST(CompilerTest, AnUnknownNameBecomesASingleElementVariable) {
  World w;
  StatementPtr statement = compile_statement(w.s, "y = q + 1");
  ASSERT_NE(statement, nullptr);
  ArrayRecord* q = w.array("q");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->dimension_count, 1u);
  EXPECT_EQ(q->element_count, 1u);
  EXPECT_EQ(read_first_element(w.s, *q), 0.0);
  // Index 1, because the assignment target y is operand 0. The statement refers to the session's
  // own record of q, not to a copy.
  EXPECT_EQ(statement->operands[1], q);
  // Releasing the statement frees its literals and leaves the named arrays.
  statement.reset();
  EXPECT_TRUE(w.has("q"));
  EXPECT_TRUE(w.has("y"));
}

// A released statement leaves its buffers and literal records to the next
// compile; none of its codes, operands, values or special code may show.
TEST(CompilerTest, AReleasedStatementLeavesNothingInTheNext) {
  World w;
  // Built to fill every part that could leak: a target, a special code and five literals, namely
  // the 2 of x^2, 1.5, _pi, the subscript 2 and 7.
  StatementPtr first = compile_statement(w.s, "m = derivative_1(x, x^2), 1.5, _pi, a[2] + 7");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->special_code, fn_derivative_1);
  release_statement(w.s, first);
  EXPECT_EQ(first, nullptr);
  // The five literal records are now spares. The named arrays m, x and a are not among them, as
  // they belong to the session.
  EXPECT_EQ(w.s.spare_records.size(), 5u);

  StatementPtr second = compile_statement(w.s, "b * 2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(disassemble(second->codes), "operand multiply operand end");
  EXPECT_EQ(describe(second->operands), (std::vector<std::string>{"b", "#2"}));
  EXPECT_EQ(second->target, nullptr);
  EXPECT_EQ(second->special_code, 0);
  EXPECT_EQ(second->literals.size(), 1u);
  // The literal 2 took one spare record, so 5 - 1 = 4 remain. A count of 5 would mean that the
  // compile had made a new record instead of reusing one.
  EXPECT_EQ(w.s.spare_records.size(), 4u);

  release_statement(w.s, second);
  StatementPtr none;
  // Releasing an empty pointer is allowed and must not replace the spare statement kept from the
  // release before it, which the last check confirms.
  release_statement(w.s, none);
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(w.s.spare_statement, nullptr);
}

// Both names start with the same 21 letters, a to u, and differ only after them. The cut makes
// them one variable, so the two operands are the same record.
TEST(CompilerTest, NamesAreCutToTwentyOneCharacters) {
  World w;
  StatementPtr statement = compile_statement(w.s, "abcdefghijklmnopqrstuvwxy + abcdefghijklmnopqrstuZZZZ");
  ASSERT_NE(statement, nullptr);
  EXPECT_EQ(describe(statement->operands),
            (std::vector<std::string>{"abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu"}));
  EXPECT_EQ(statement->operands[0], statement->operands[1]);

  // Blanks inside a name belong to it: `my var` is one variable, not two operands side by side.
  statement = compile_statement(w.s, "my var + 1");
  ASSERT_NE(statement, nullptr);
  EXPECT_EQ(describe(statement->operands), (std::vector<std::string>{"my var", "#1"}));
}

// The blanks at the end are trimmed after the cut to 21 characters, so a cut that falls within
// blanks leaves just the letters before them. A double quote ends a name because it is a division
// sign in this language. A tab may stand inside a name, but a vertical tab is illegal.
TEST(LexiconTest, ExtractName) {
  struct Case {
    const char* text;
    const char* name;
    ErrorCode code = ErrorCode::none;
  };
  const Case cases[] = {
      {"alpha+1", "alpha"},
      {"  my var  ,x", "my var"},
      {"a'$._9 = 1", "a'$._9"},
      {"tab\tinside(", "tab\tinside"},
      {"v\"w", "v"},
      {"v\nw", "v"},
      {"v;w", "v"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstu"},
      // Leading white space does not count towards the 21 characters.
      {" abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu"},
      {"abcdefghij            klmn", "abcdefghij"},  // cut within the blanks
      {"", ""},
      {"a#b", "a#b", ErrorCode::illegal_variable_name},
      {"\x80z", "\x80z", ErrorCode::illegal_variable_name},
      {"a\vb", "a\vb", ErrorCode::illegal_variable_name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    // The name is returned even when it holds an illegal character, and the error detail below
    // repeats it in square brackets.
    EXPECT_EQ(extract_name(w.s, c.text), c.name);
    EXPECT_EQ(w.s.error.code, c.code);
    if (c.code != ErrorCode::none) {
      EXPECT_EQ(w.s.error.detail, std::string("[") + c.name + "]");
    }
  }
}

// The entries cannot be computed from one another. Halving a double changes only its exponent, so
// half of _pi would end in 2D18, yet _pi_2 is stored ending in 2D19. Replacing a table value by an
// expression would fail here.
TEST(LexiconTest, ConstantsAreTheStoredDoublesBitForBit) {
  struct Case {
    const char* name;
    uint64_t bits;
  };
  const Case cases[] = {
      {"_1_pi", 0x3FD45F306DC9C882},      {"_1_sqrt_2", 0x3FE6A09E667F3BCD},
      {"_1_sqrt_pi", 0x3FE20DD750429B6E}, {"_2_pi", 0x3FE45F306DC9C882},
      {"_2_sqrt_pi", 0x3FF20DD750429B6D}, {"_base_10_e", 0x3FDBCB7B1526E50E},
      {"_base_2_e", 0x3FF71547652B82FE},  {"_e", 0x4005BF0A8B14576A},
      {"_ln_10", 0x40026BB1BBB55516},     {"_ln_2", 0x3FE62E42FEFA39F0},
      {"_pi", 0x400921FB54442D18},        {"_pi_2", 0x3FF921FB54442D19},
      {"_pi_4", 0x3FE921FB54442D18},      {"_sqrt_2", 0x3FF6A09E667F3BCD},
  };
  for (const Case& c : cases) {
    const ConstantEntry* entry = find_constant(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(std::bit_cast<uint64_t>(entry->value), c.bits) << c.name;
  }
  // Near misses: a shortened name, a lengthened one and a neighbour must not match. The lookup is
  // also exact in case, so the _PI that a statement may contain has to be folded to lower case
  // before it gets here.
  for (const char* other : {"_PI", "_p", "_pi_", "_pi_3", "pi", "_", ""}) {
    EXPECT_EQ(find_constant(other), nullptr) << other;
  }
}

// The codes are written as numbers, not as the named constants, so renumbering a constant shows up
// here. Both spellings arctan4 and arctan_4 share code 6. The argument count is what makes
// `mod(a)` and `sin(a, b)` errors in CompileTimeErrors.
TEST(LexiconTest, FunctionTable) {
  struct Case {
    const char* name;
    int code;
    int arguments;
  };
  const Case cases[] = {
      {"abs", 1, 1},          {"arccos", 3, 1},        {"arcsin", 4, 1},
      {"arctan", 5, 1},       {"arctan4", 6, 2},       {"arctan_4", 6, 2},
      {"ceil", 10, 1},        {"cos", 27, 1},          {"cosec", 28, 1},
      {"cotan", 29, 1},       {"derivative", 33, 3},   {"derivative_1", 31, 2},
      {"derivative_2", 32, 2}, {"derive_list", 30, 2}, {"exp", 36, 1},
      {"floor", 38, 1},       {"hypcos", 39, 1},       {"hypsin", 40, 1},
      {"hyptan", 41, 1},      {"integ_a_simpson", 43, 4}, {"integ_list", 44, 2},
      {"ln", 51, 1},          {"log", 48, 1},          {"log_b", 9, 2},
      {"mod", 49, 2},         {"root_inthalf", 56, 4}, {"root_linint", 57, 4},
      {"root_muller", 58, 4}, {"root_newton", 59, 4},  {"root_secant", 60, 4},
      {"sec", 61, 1},         {"sin", 62, 1},          {"sqrt", 63, 1},
      {"tan", 65, 1},
  };
  for (const Case& c : cases) {
    const FunctionEntry* entry = find_function(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->code, c.code) << c.name;
    EXPECT_EQ(entry->argument_count, c.arguments) << c.name;
  }
  // Covers names that share a beginning with an entry, and names that sort before the first entry
  // (a) and after the last (zz), where a search could run off the table.
  for (const char* other : {"SIN", "si", "sinh", "arctan_", "derivative_", "a", "zz", ""}) {
    EXPECT_EQ(find_function(other), nullptr) << other;
  }
}

TEST(ScannerTest, NumberExtents) {
  struct Case {
    const char* text;
    double value;
    // Not one past it: `12+3` leaves 1, so the caller has to step forward before the next token.
    // The extent can be longer than the part that gives the value. In `1.2.3e4` the value is 1.2,
    // but the second point, the 3 and the exponent are consumed as well, up to position 6. In
    // `0x1A` the number ends at the 0, and x1A is left to become a name.
    size_t last;  // the position left on the token's last character
    ErrorCode code = ErrorCode::none;
  };
  const Case cases[] = {
      {"1.2.3", 1.2, 4},
      {".5", 0.5, 1},
      {"1e5", 1e5, 2},
      {"1E5", 1e5, 2},
      {"2.5e-3", 2.5e-3, 5},
      {"7e+2)", 700, 3},
      {"0x1A", 0, 0},
      {"12+3", 12, 1},
      {".", 0, 0},
      {"1..2", 1, 3},
      {"3.", 3, 1},
      {"1.2.3e4", 1.2, 6},
      {"1e400", DBL_MAX, 4},
      {"1e-400", 0, 5},
      {"4e-320", 4e-320, 5},
      // Without an exponent: the nearest double, ties to even.
      {"9007199254740993", 9007199254740992.0, 15},
      {"1234567890123456789012345.678", 1234567890123456789012345.678, 28},
      {"0.000000000000000000000000000001", 0.000000000000000000000000000001, 31},
      {"1.5e", 0, 0, ErrorCode::malformed_equation},
      {"3e+", 0, 0, ErrorCode::malformed_equation},
      {"3e-x", 0, 0, ErrorCode::malformed_equation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    size_t position = 0;
    double value = scan_number(w.s, c.text, position);
    EXPECT_EQ(w.s.error.code, c.code);
    // After a malformed exponent neither the value nor the position is promised, so the case ends
    // here.
    if (c.code != ErrorCode::none) continue;
    // Comparing bits also tells 0.0 from -0.0, which an ordinary comparison of doubles would treat
    // as equal.
    EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(c.value));
    EXPECT_EQ(position, c.last);
  }
}

// The real program runs with the traps on; a literal beyond the double
// range must not raise one.
TEST(ScannerTest, HugeLiteralDoesNotTrap) {
  World w;
  // Clears flags that earlier code may have left, so that a pending one cannot cause a trap once
  // the traps are enabled.
  feclearexcept(FE_ALL_EXCEPT);
  // An enabled exception arrives as SIGFPE, which would end the whole test program and not just
  // fail this case.
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  size_t position = 0;
  double value = scan_number(w.s, "1e999", position);
  // The traps would otherwise stay on for the tests that run later in this process.
  fedisableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  EXPECT_EQ(value, DBL_MAX);
  EXPECT_EQ(w.s.error.code, ErrorCode::none);
}

// The bracket flag matters because it separates a function from a variable: `sin (x)` is a call,
// while `sin` alone is an operand. Blanks and line breaks between the name and the bracket do not
// hide it.
TEST(ScannerTest, NameExtents) {
  struct Case {
    const char* text;
    const char* name;
    bool bracket;
    // Unlike scan_number, scan_name leaves the position past its token and past the white space
    // after it. The full name is consumed even when it is cut: of 25 letters 21 are kept, but the
    // position is 25, on the brace.
    size_t next;  // the position left on the next token
  };
  const Case cases[] = {
      {"sin (x)", "sin", true, 4},
      {"sin\n[x]", "sin", true, 4},
      {"abc+1", "abc", false, 3},
      {"a b = 1", "a b", false, 4},
      {"abcdefghijklmnopqrstuvwxy{", "abcdefghijklmnopqrstu", true, 25},
      {"tail  ", "tail", false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    size_t position = 0;
    ScannedName scanned = scan_name(w.s, c.text, position);
    EXPECT_EQ(scanned.name, c.name);
    EXPECT_EQ(scanned.bracket_follows, c.bracket);
    EXPECT_EQ(position, c.next);
  }
}

}  // namespace
}  // namespace gridwork
