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
#include "session.h"

namespace gridwork {
namespace {

// A session holding a (one dimension, three elements), b, m (2 by 2) and x.
struct World {
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err};

  World() {
    s.variables.insert_array(s, "a", 1, {3});
    s.variables.insert_array(s, "b", 1, {});
    s.variables.insert_array(s, "m", 2, {2, 2});
    s.variables.insert_array(s, "x", 1, {});
  }
  bool has(const std::string& name) const { return s.variables.find_array(name).found; }
  ArrayRecord* array(const std::string& name) const {
    FindResult found = s.variables.find_array(name);
    return found.found ? found.node->record.get() : nullptr;
  }
};

// A named operand by its name, a literal as '#' and its value.
std::string describe(const ArrayRecord* operand) {
  if (operand->name) return *operand->name;
  char value[40];
  std::snprintf(value, sizeof value, "#%.17g", operand->elements[0]);
  return value;
}

std::vector<std::string> describe(const OperandList& operands) {
  std::vector<std::string> described;
  for (const ArrayRecord* operand : operands) described.push_back(describe(operand));
  return described;
}

struct CompileCase {
  const char* text;
  std::vector<int> codes;  // without the final NUL; 0 splits an element assignment
  std::vector<std::string> operands;
  const char* target;      // nullptr: none
  int special_code;
};

void expect_compiles(const CompileCase& c) {
  SCOPED_TRACE(c.text);
  World w;
  StatementPtr statement = compile_statement(w.s, c.text);
  ASSERT_EQ(w.s.error.code, 0) << w.s.error.detail;
  ASSERT_NE(statement, nullptr);
  std::vector<int> codes(statement->codes.begin(), statement->codes.end());
  std::vector<int> expected = c.codes;
  expected.push_back(op_end);
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(describe(statement->operands), c.operands);
  if (c.target == nullptr) {
    EXPECT_EQ(statement->target, nullptr);
  } else {
    ASSERT_NE(statement->target, nullptr);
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
    for (const ArrayPtr& literal : statement->literals) owned = owned || literal.get() == operand;
    EXPECT_TRUE(owned) << describe(operand);
  }
  EXPECT_EQ(statement->literals.size(), unnamed);
}

TEST(CompilerTest, WorkedExamples) {
  const CompileCase cases[] = {
      {"a + b * 2", {42, 2, 42, 50, 42}, {"a", "b", "#2"}, nullptr, 0},
      {"m = 1, 2, 3, 4", {8, 42, 35, 42, 35, 42, 35, 42}, {"m", "#1", "#2", "#3", "#4"}, "m", 0},
      {"m[2, 1] = x + 1", {7, 53, 42, 12, 42, 11, 0, 42, 2, 42}, {"m", "#2", "#1", "x", "#1"}, "m", 0},
      {"create array: c[2, 3]", {17, 53, 42, 12, 42, 11}, {"c", "#2", "#3"}, nullptr, 0},
      {"sin(a[1])", {62, 53, 55, 53, 42, 11, 11}, {"a", "#1"}, nullptr, 0},
      {"derivative_1(x, x^2)", {31, 53, 42, 35, 42, 54, 42}, {"x", "x", "#2"}, nullptr, 31},
      {"a = -b", {8, 64, 42}, {"a", "b"}, "a", 0},
  };
  for (const CompileCase& c : cases) expect_compiles(c);
}

TEST(CompilerTest, StatementForms) {
  const CompileCase cases[] = {
      // The scanner puts in no operator between two operands.
      {"2x", {42, 42}, {"#2", "x"}, nullptr, 0},
      {"0x1A", {42, 42}, {"#0", "x1A"}, nullptr, 0},
      {"a[1}", {55, 53, 42, 11}, {"a", "#1"}, nullptr, 0},
      {"2 * -3", {42, 50, 64, 42}, {"#2", "#3"}, nullptr, 0},
      {"-(2)", {64, 53, 42, 11}, {"#2"}, nullptr, 0},
      {"8 \" 2", {42, 34, 42}, {"#8", "#2"}, nullptr, 0},
      {"_PI", {42}, {"#3.1415926535897931"}, nullptr, 0},
      {"sin", {42}, {"sin"}, nullptr, 0},
      {"sin (x)", {62, 53, 42, 11}, {"x"}, nullptr, 0},
      {"arctan4(x, 1)", {6, 53, 42, 12, 42, 11}, {"x", "#1"}, nullptr, 0},
      {"ARCTAN_4(x, 1)", {6, 53, 42, 12, 42, 11}, {"x", "#1"}, nullptr, 0},
      {"_Tolerance + 1", {42, 2, 42}, {"_tolerance", "#1"}, nullptr, 0},
      {"_tolerance[1] = 1e-8", {7, 53, 42, 11, 0, 42}, {"_tolerance", "#1", "#1e-08"}, "_tolerance", 0},
      // The codes before the = go, but b stays among the operands.
      {"a + b = 5", {8, 42}, {"a", "b", "#5"}, "a", 0},
      {"a = 1, 2", {8, 42, 35, 42}, {"a", "#1", "#2"}, "a", 0},
      {"a = derivative_1(x, x^2), derivative_2(x, x^2)",
       {8, 31, 53, 42, 35, 42, 54, 42, 35, 32, 53, 42, 35, 42, 54, 42},
       {"a", "x", "x", "#2", "x", "x", "#2"}, "a", 32},
      {"m[1, 2] = derivative_1(x, x^2)", {7, 53, 42, 12, 42, 11, 0, 31, 53, 42, 35, 42, 54, 42},
       {"m", "#1", "#2", "x", "x", "#2"}, "m", 31},
      {"derivative(x, 2, x^2)", {33, 53, 42, 35, 42, 35, 42, 54, 42}, {"x", "#2", "x", "#2"}, nullptr, 33},
      {"root_newton(x, x^2 - 2, 0, 2)", {59, 53, 42, 35, 42, 54, 42, 64, 42, 35, 42, 35, 42},
       {"x", "x", "#2", "#2", "#0", "#2"}, nullptr, 59},
      // The commas of a dimension list are not counted; a subscript's are.
      {"create array: c[m[1, 2], 3]", {17, 53, 55, 53, 42, 12, 42, 11, 12, 42, 11},
       {"c", "m", "#1", "#2", "#3"}, nullptr, 0},
      {"DIMENSION_ARRAY: c[2]", {17, 53, 42, 11}, {"c", "#2"}, nullptr, 0},
      {"redimension array: m[3]", {21, 53, 42, 11}, {"m", "#3"}, nullptr, 0},
      {"redimension array: y[4]", {17, 53, 42, 11}, {"y", "#4"}, nullptr, 0},
      // After a prefix the name is the array's, whatever function it spells.
      {"create array: sin[3]", {17, 53, 42, 11}, {"sin", "#3"}, nullptr, 0},
      // Nothing after the statement's ';' is read.
      {"b + 1; zz", {42, 2, 42}, {"b", "#1"}, nullptr, 0},
      {"b\n+\n1", {42, 2, 42}, {"b", "#1"}, nullptr, 0},
  };
  for (const CompileCase& c : cases) expect_compiles(c);
}

TEST(CompilerTest, StatementsThatCompileToNothing) {
  struct Case {
    const char* text;
    const char* made;        // the array the statement leaves behind, or nullptr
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
    EXPECT_EQ(w.s.error.code, 0);
    if (c.made == nullptr) continue;
    ArrayRecord* made = w.array(c.made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->element_count, c.element_count);
  }
}

struct ErrorCase {
  const char* text;
  int code;
  const char* detail;
};

TEST(CompilerTest, CompileTimeErrors) {
  const ErrorCase cases[] = {
      {"2 * * 3", 1, ""},
      {"(2 + )", 1, ""},
      {"()", 1, ""},
      {"2 , , 3", 1, ""},
      {"_pi = 3", 6, ""},
      {"5 = x", 6, ""},
      {"create array: 9x[3]", 8, "with first character [9]"},
      {"create array: [3]", 8, "without a name"},
      {"create array: _pi[2]", 8, "[_pi]; it is a reserved constant name"},
      {"create array: _Tolerance[2]", 8, "[_Tolerance]; it is a reserved variable name"},
      {"redimension array: _TOLERANCE[2]", 8, "[_TOLERANCE]; it is a reserved variable name"},
      {"create array: x[3]", 8, " because [x] already exists"},
      {"a = 1 = 2", 17, "assignment"},
      {"a[1, 2] = 5", 17, "assignment"},
      {"1.5e", 18, ""},
      {"3e+", 18, ""},
      {"x = 1 = 2", 19, ""},
      {"mod(a)", 21, ""},
      {"sin(a, b)", 21, ""},
      {"1 +", 27, "[+]"},
      {"(1 + 2) *  \n", 27, "[*]"},
      {"(", 27, "[(]"},
      {"(a,)", 31, ""},
      {"f(,1)", 32, ""},
      {"(,", 32, ""},
      {"= 3", 33, ""},
      {"derivative_1(x, x^2) + 1", 42, ""},
      {"1 + derivative_1(x, x^2)", 42, ""},
      {"derivative_1(derivative_2(x, x), x)", 42, ""},
      {"derivative_1(x + 1, x^2)", 44, ""},
      {"derivative_2(a[1], x)", 44, ""},
      {"derivative(x, x + 1, x^2)", 45, ""},
      {"integ_a_simpson(2 * x, x, 0, 1)", 46, ""},
      {"root_secant((x), x^2, 0, 1)", 47, ""},
      {"a[1", 48, ""},
      {"a)", 48, ""},
      {"(a = 1)", 48, ""},
      {"my#var + 1", 49, "[my#var]"},
      {"a:b", 49, "[a:b]"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    EXPECT_EQ(compile_statement(w.s, c.text), nullptr);
    EXPECT_EQ(w.s.error.code, c.code);
    EXPECT_EQ(w.s.error.detail, c.detail);
  }
}

TEST(CompilerTest, CompileClearsAnEarlierError) {
  World w;
  ASSERT_EQ(compile_statement(w.s, "1 +"), nullptr);
  ASSERT_EQ(w.s.error.code, 27);
  EXPECT_NE(compile_statement(w.s, "1 + 2"), nullptr);
  EXPECT_EQ(w.s.error.code, 0);
  EXPECT_EQ(w.s.error.detail, "");
}

// The separator count takes the target's element count on its low 16 bits:
// 65,537 elements count as one, so a second '=' finds nothing pending.
TEST(CompilerTest, PendingSeparatorsUseTheLowSixteenBitsOfTheElementCount) {
  struct Case {
    uint32_t element_count;
    int code;
  };
  for (Case c : {Case{65537, 19}, Case{65536, 17}, Case{3, 17}, Case{1, 19}}) {
    SCOPED_TRACE(c.element_count);
    World w;
    ArrayRecord* x = w.array("x");
    x->element_count = c.element_count;
    EXPECT_EQ(compile_statement(w.s, "x = 1 = 2"), nullptr);
    EXPECT_EQ(w.s.error.code, c.code);
    x->element_count = 1;
  }
}

TEST(CompilerTest, WhatAFailedCompileLeavesBehind) {
  struct Case {
    const char* text;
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
    EXPECT_NE(w.s.error.code, 0);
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
  StatementPtr first = compile_statement(w.s, "m = derivative_1(x, x^2), 1.5, _pi, a[2] + 7");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->special_code, 31);
  release_statement(w.s, first);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(w.s.spare_records.size(), 5u);

  StatementPtr second = compile_statement(w.s, "b * 2");
  ASSERT_NE(second, nullptr);
  std::vector<int> codes(second->codes.begin(), second->codes.end());
  EXPECT_EQ(codes, (std::vector<int>{42, 50, 42, 0}));
  EXPECT_EQ(describe(second->operands), (std::vector<std::string>{"b", "#2"}));
  EXPECT_EQ(second->target, nullptr);
  EXPECT_EQ(second->special_code, 0);
  EXPECT_EQ(second->literals.size(), 1u);
  EXPECT_EQ(w.s.spare_records.size(), 4u);

  release_statement(w.s, second);
  StatementPtr none;
  release_statement(w.s, none);
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(w.s.spare_statement, nullptr);
}

TEST(CompilerTest, NamesAreCutToTwentyOneCharacters) {
  World w;
  StatementPtr statement = compile_statement(w.s, "abcdefghijklmnopqrstuvwxy + abcdefghijklmnopqrstuZZZZ");
  ASSERT_NE(statement, nullptr);
  EXPECT_EQ(describe(statement->operands),
            (std::vector<std::string>{"abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu"}));
  EXPECT_EQ(statement->operands[0], statement->operands[1]);

  statement = compile_statement(w.s, "my var + 1");
  ASSERT_NE(statement, nullptr);
  EXPECT_EQ(describe(statement->operands), (std::vector<std::string>{"my var", "#1"}));
}

TEST(LexiconTest, ExtractName) {
  struct Case {
    const char* text;
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"alpha+1", "alpha", 0},
      {"  my var  ,x", "my var", 0},
      {"a'$._9 = 1", "a'$._9", 0},
      {"tab\tinside(", "tab\tinside", 0},
      {"v\"w", "v", 0},
      {"v\nw", "v", 0},
      {"v;w", "v", 0},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstu", 0},
      // Leading white space does not count towards the 21 characters.
      {" abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu", 0},
      {"abcdefghij            klmn", "abcdefghij", 0},  // cut within the blanks
      {"", "", 0},
      {"a#b", "a#b", 49},
      {"\x80z", "\x80z", 49},
      {"a\vb", "a\vb", 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    EXPECT_EQ(extract_name(w.s, c.text), c.name);
    EXPECT_EQ(w.s.error.code, c.code);
    if (c.code != 0) {
      EXPECT_EQ(w.s.error.detail, std::string("[") + c.name + "]");
    }
  }
}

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
  for (const char* other : {"_PI", "_p", "_pi_", "_pi_3", "pi", "_", ""}) {
    EXPECT_EQ(find_constant(other), nullptr) << other;
  }
}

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
  for (const char* other : {"SIN", "si", "sinh", "arctan_", "derivative_", "a", "zz", ""}) {
    EXPECT_EQ(find_function(other), nullptr) << other;
  }
}

TEST(ScannerTest, NumberExtents) {
  struct Case {
    const char* text;
    double value;
    size_t last;  // the position left on the token's last character
    int code;
  };
  const Case cases[] = {
      {"1.2.3", 1.2, 4, 0},
      {".5", 0.5, 1, 0},
      {"1e5", 1e5, 2, 0},
      {"1E5", 1e5, 2, 0},
      {"2.5e-3", 2.5e-3, 5, 0},
      {"7e+2)", 700, 3, 0},
      {"0x1A", 0, 0, 0},
      {"12+3", 12, 1, 0},
      {".", 0, 0, 0},
      {"1..2", 1, 3, 0},
      {"3.", 3, 1, 0},
      {"1.2.3e4", 1.2, 6, 0},
      {"1e400", DBL_MAX, 4, 0},
      {"1e-400", 0, 5, 0},
      {"4e-320", 4e-320, 5, 0},
      // Without an exponent: the nearest double, ties to even.
      {"9007199254740993", 9007199254740992.0, 15, 0},
      {"1234567890123456789012345.678", 1234567890123456789012345.678, 28, 0},
      {"0.000000000000000000000000000001", 0.000000000000000000000000000001, 31, 0},
      {"1.5e", 0, 0, 18},
      {"3e+", 0, 0, 18},
      {"3e-x", 0, 0, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    size_t position = 0;
    double value = scan_number(w.s, c.text, position);
    EXPECT_EQ(w.s.error.code, c.code);
    if (c.code != 0) continue;
    EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(c.value));
    EXPECT_EQ(position, c.last);
  }
}

// The real program runs with the traps on; a literal beyond the double
// range must not raise one.
TEST(ScannerTest, HugeLiteralDoesNotTrap) {
  World w;
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  size_t position = 0;
  double value = scan_number(w.s, "1e999", position);
  fedisableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  EXPECT_EQ(value, DBL_MAX);
  EXPECT_EQ(w.s.error.code, 0);
}

TEST(ScannerTest, NameExtents) {
  struct Case {
    const char* text;
    const char* name;
    bool bracket;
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
