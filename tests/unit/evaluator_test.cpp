// The interpreter, the arithmetic and the matrix product on hand-made code
// strings: the stack limits, the errors that well-formed statements never
// reach, the release of work matrices, and the storage behaviour of the
// element passes (each array opened once, blocks not elements, the same
// results in memory and on file).
#include "eval/evaluator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/opcodes.h"
#include "error_code_output.h"
#include "eval/arithmetic.h"
#include "eval/matrix_product.h"
#include "eval/product_blocking.h"
#include "eval/work_matrices.h"
#include "faulty_file_system.h"
#include "reference_product.h"
#include "session.h"
#include "storage/element_storage.h"
#include "test_session.h"

namespace gridwork {
namespace {

namespace fs = std::filesystem;

// Feeds hand-assembled op-code strings and operand lists to evaluate, and pairs of arrays straight
// to the arithmetic functions, then checks values, errors, work matrices and file calls. Each
// operand code takes the next entry of the operand list through a cursor, so codes and list must
// be written in the same order. A result is either an operand's own record or a work matrix that
// lasts until release_work_matrices. Errors stay in s.error and are cleared after each check so
// that the next case starts from none. The derived fixtures repeat operations with
// s.in_memory_limit changed, which has to happen before the arrays are made.
class EvaluatorTest : public SessionTest {
 protected:
  // Keeps the literal records alive for the whole test, since operand lists and cases hold only
  // raw pointers to them.
  std::vector<ArrayPtr> literals;

  ArrayRecord* literal(double value) {
    literals.push_back(make_value_record(std::nullopt, value));
    return literals.back().get();
  }
  // Takes the codes by value, so the end code is added to a copy and a caller can extend its own
  // string and run it again. The cursor starts at the first operand on every call; operands beyond
  // those the codes ask for are not an error here.
  ArrayRecord* run(std::vector<uint8_t> codes, const OperandList& operands) {
    codes.push_back(op_end);
    size_t cursor = 0;
    return evaluate(s, codes.data(), operands, cursor);
  }
  // A failed evaluation gives NaN, which equals no expected value, so the caller's comparison
  // fails too. Work matrices are not released here; a test that loops or counts them does that
  // itself.
  double value_of(std::vector<uint8_t> codes, const OperandList& operands) {
    ArrayRecord* result = run(std::move(codes), operands);
    EXPECT_NE(result, nullptr) << "error " << s.error.code << s.error.detail;
    return result ? read_first_element(s, *result) : std::nan("");
  }
  // Resets the whole error after the check, because a code or detail left behind would be taken
  // for the next case's result.
  void expect_error(ErrorCode code, const std::string& detail = "") {
    EXPECT_EQ(s.error.code, code);
    EXPECT_EQ(s.error.detail, detail);
    s.error = {};
  }
};

TEST_F(EvaluatorTest, PrecedenceIsSettledAtRunTime) {
  struct Case {
    std::vector<uint8_t> codes;
    std::vector<double> operands;
    double expected;
  };
  // The operands are chosen so that a wrong grouping gives another number: 8/4/2 is 1 from the
  // left but 4 from the right, and 2-3-4 is -5 from the left but 3 from the right. Code 64 serves
  // both as subtraction and as sign, depending on whether an operand stands before it, so 2--3
  // holds it twice and gives 5.
  const std::vector<Case> cases = {
      {{42, 50, 53, 42, 2, 42, 11, 50, 42}, {2, 3, 4, 5}, 70},   // 2*(3+4)*5
      {{42, 34, 42, 34, 42}, {8, 4, 2}, 1},                       // 8/4/2
      {{42, 64, 42, 64, 42}, {2, 3, 4}, -5},                      // 2-3-4
      {{42, 2, 42, 50, 42}, {2, 3, 4}, 14},                       // 2+3*4
      {{42, 50, 42, 2, 42}, {2, 3, 4}, 10},                       // 2*3+4
      {{64, 53, 42, 2, 42, 11}, {2, 3}, -5},                      // -(2+3)
      {{42, 64, 64, 42}, {2, 3}, 5},                              // 2--3
      {{64, 64, 42}, {2}, 2},                                     // --2
      {{42, 50, 64, 42}, {2, 3}, -6},                             // 2*-3
      {{42, 34, 53, 64, 42, 11}, {6, 3}, -2},                     // 6/(-3)
      {{53, 53, 42, 11, 11}, {7}, 7},                             // ((7))
  };
  for (const Case& c : cases) {
    OperandList operands;
    for (double v : c.operands) operands.push_back(literal(v));
    EXPECT_EQ(value_of(c.codes, operands), c.expected);
    release_work_matrices(s);
  }
}

// The result is the very record passed in, with or without brackets, and not a copy. It is not on
// the release list, so releasing work matrices leaves the named array alone.
TEST_F(EvaluatorTest, ASingleOperandGivesItsOwnRecord) {
  ArrayRecord* a = named("a", {3});
  EXPECT_EQ(run({42}, {a}), a);
  EXPECT_EQ(run({53, 53, 42, 11, 11}, {a}), a);
  EXPECT_TRUE(s.evaluator.release_list.empty());
}

// The separator ends the first piece after two operands, with the cursor at 2. The second piece
// starts at code 4, just past the separator, and must go on from that cursor: it multiplies 3 by 4
// and gives 12, where a cursor set back to 0 would give 1*2.
TEST_F(EvaluatorTest, PiecesShareTheOperandCursor) {
  const std::vector<uint8_t> codes = {42, 2, 42, op_item_separator, 42, 50, 42, op_end};
  OperandList operands = {literal(1), literal(2), literal(3), literal(4)};
  size_t cursor = 0;
  ArrayRecord* first = evaluate(s, codes.data(), operands, cursor);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(read_first_element(s, *first), 3);
  EXPECT_EQ(cursor, 2u);
  // Releasing between pieces must not disturb the cursor or the operands still to be read.
  release_work_matrices(s);
  ArrayRecord* second = evaluate(s, codes.data() + 4, operands, cursor);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(read_first_element(s, *second), 12);
  EXPECT_EQ(cursor, 4u);
}

TEST_F(EvaluatorTest, MalformedCodeStringsRaiseTheirErrors) {
  using enum ErrorCode;
  struct Case {
    std::vector<uint8_t> codes;
    // The number of literals in the list, which may differ from the number of operand codes; the
    // first 42 case has a code but no operand for it.
    size_t operands;
    ErrorCode code;
    std::string detail;
  };
  const std::vector<Case> cases = {
      // An empty piece has no operand, nor has one that starts with a separator.
      {{}, 0, operand_stack_underflow, ""},
      {{op_item_separator, 42}, 1, operand_stack_underflow, ""},
      {{42}, 0, malformed_equation, ""},                         // the operand list is used up
      {{55, 53, 42, 11}, 0, malformed_equation, ""},             // so it is for a subscript's array
      {{42, 42}, 2, malformed_equation, ""},                     // operands left over
      {{42, 12, 42}, 2, operator_stack_underflow, ""},           // a separator outside brackets
      {{53, 42, 12, 42}, 2, malformed_equation, " [op-code 12]"},  // left in an open bracket
      {{42, 2, 62, 42}, 2, malformed_equation, " [op-code 62]"},   // a function without its bracket
      {{11}, 0, operator_stack_underflow, ""},  // a closing bracket without an opening one
      {{42, 11}, 1, operator_stack_underflow, ""},
      {{12, 42}, 1, operator_stack_underflow, ""},               // a separator, nothing to apply
      {{42, 2}, 1, operand_stack_underflow, ""},                 // an operator, no right operand
      {{31, 53, 42, 11}, 1, malformed_equation, ""},  // a code the element functions do not serve
  };

  for (const Case& c : cases) {
    OperandList operands;
    for (size_t i = 0; i < c.operands; ++i) operands.push_back(literal(1));
    EXPECT_EQ(run(c.codes, operands), nullptr);
    expect_error(c.code, c.detail);
  }
}

// Entry 101 still fits and entry 102 overflows, on either stack. With 101 operands the pushes
// succeed, and the error comes only at the end, when more than one value is left.
TEST_F(EvaluatorTest, TheOperandAndOperatorStacksHold101Entries) {
  OperandList operands;
  for (int i = 0; i < 102; ++i) operands.push_back(literal(1));
  EXPECT_EQ(run(std::vector<uint8_t>(101, 42), operands), nullptr);
  expect_error(ErrorCode::malformed_equation);  // all 101 pushed, then left over
  EXPECT_EQ(run(std::vector<uint8_t>(102, 42), operands), nullptr);
  expect_error(ErrorCode::operand_stack_overflow);

  // The bracket string needs just one operand, so the operator stack reaches its limit long before
  // the operand stack could.
  std::vector<uint8_t> brackets(101, op_open);
  brackets.push_back(42);
  EXPECT_NE(run(brackets, operands), nullptr);  // unclosed brackets are dropped
  EXPECT_EQ(s.error.code, ErrorCode::none);
  // One more bracket at the front makes 102, and the overflow is raised before the operand code is
  // reached.
  brackets.insert(brackets.begin(), op_open);
  EXPECT_EQ(run(brackets, operands), nullptr);
  expect_error(ErrorCode::operator_stack_overflow);
}

// The stack limit bounds what is pending at one time, not what an evaluation makes in total: each
// addition is applied before the next term is stacked, so 80 terms need few entries.
TEST_F(EvaluatorTest, AnEvaluationMayMakeMoreThan101WorkMatrices) {
  ArrayRecord* a = named("a", {2}, {0.5, 7});
  // a[1] + a[1] + ... : 80 single values, held on the operand stack.
  std::vector<uint8_t> codes;
  OperandList operands;
  for (int i = 0; i < 80; ++i) {
    if (i > 0) codes.push_back(op_add);
    codes.insert(codes.end(), {op_subscript, op_open, op_operand, op_close});
    operands.insert(operands.end(), {a, literal(1)});
  }
  // a[1] is 0.5, and 80 times 0.5 is 40. Single values add nothing to the release list, which is
  // why it is empty without a release.
  EXPECT_EQ(value_of(codes, operands), 40);
  EXPECT_TRUE(s.evaluator.release_list.empty());

  // a[1] * a + a[1] * a + ... : each term a work matrix for its factor and
  // one for its product, then one for each sum; the subscripts keep the
  // piece from one pass.
  codes.clear();
  // The records in the old list are not owned by it, so clearing it frees nothing.
  operands.clear();
  for (int i = 0; i < 80; ++i) {
    if (i > 0) codes.push_back(op_add);
    codes.insert(codes.end(),
                 {op_subscript, op_open, op_operand, op_close, op_multiply, op_operand});
    operands.insert(operands.end(), {a, literal(1), a});
  }
  ArrayRecord* sum = run(codes, operands);
  ASSERT_NE(sum, nullptr);
  // The factor a[1] is 0.5 in each term: 80 * 0.5 * 0.5 is 20 and 80 * 0.5 * 7 is 280.
  EXPECT_EQ(contents(*sum), (std::vector<double>{20, 280}));
  // 80 factors, 80 products and the 79 sums that join 80 terms make 239 entries, all kept until
  // the release.
  EXPECT_EQ(s.evaluator.release_list.size(), 80u + 80u + 79u);
  release_work_matrices(s);
  EXPECT_TRUE(s.evaluator.release_list.empty());
}

// By the time v is added, the negated a, the doubled a and their sum have been computed. The test
// makes no release call of its own: evaluate has to empty both the release list and the operand
// stack before it returns null.
TEST_F(EvaluatorTest, AFailedEvaluationReleasesItsWorkMatricesAndTheirFiles) {
  s.in_memory_limit = 0;
  ArrayRecord* a = named("a", {3});
  ArrayRecord* v = named("v", {2});
  // Counted after the named arrays exist, so that their files are in the figure and only a
  // leftover of the evaluation could raise it.
  const size_t named_files = directory.file_count();
  // -a + 2 * a, then + v: the shapes differ only at the last step.
  EXPECT_EQ(run({64, 42, 2, 42, 50, 42, 2, 42}, {a, literal(2), a, v}), nullptr);
  expect_error(ErrorCode::different_dimension_sizes, " in addition");
  EXPECT_TRUE(s.evaluator.release_list.empty());
  EXPECT_TRUE(s.evaluator.operands.empty());
  EXPECT_EQ(directory.file_count(), named_files);
}

// c is already in the variable table when the statement runs, so the failure must remove it again,
// while v, which is merely read, stays. The addition fails because v has three elements and the
// literal one.
TEST_F(EvaluatorTest, AFailedCreateStatementDeletesItsArray) {
  ArrayRecord* c = named("c", {1});
  ArrayRecord* v = named("v", {3});
  // create array: c[v + 1] fails in the addition, before the list closes.
  EXPECT_EQ(run({op_create, 53, 42, 2, 42, 11}, {c, v, literal(1)}), nullptr);
  expect_error(ErrorCode::different_dimension_sizes, " in addition");
  EXPECT_EQ(s.variables.find_array("c"), nullptr);
  EXPECT_NE(s.variables.find_array("v"), nullptr);
}

TEST_F(EvaluatorTest, SubscriptsAreTakenToTheWholeNumberBelowAndCheckedAgainstTheSize) {
  ArrayRecord* a = named("a", {4}, {10, 20, 30, 40});
  struct Case {
    double subscript;
    // No element of the array is 0, so 0 is free to mark the subscripts that must be refused.
    double element;  // 0 for error 10
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The subscript is rounded down and a 0 then counts as 1: 0.5 gives the first element, 4.99 the
  // fourth, but -0.5 goes down to -1 and is refused. The range must be checked before any
  // conversion to a 32-bit integer, since 4294967297 would wrap round to 1 and read the first
  // element. NaN and the infinities have to fail the same check.
  for (const Case& c : std::vector<Case>{{1, 10},       {0, 10},        {0.5, 10},   {-0.0, 10},
                                         {2.7, 20},     {4, 40},        {4.99, 40},  {5, 0},
                                         {-1, 0},       {-0.5, 0},      {1e300, 0},  {-1e300, 0},
                                         {4294967297.0, 0}, {2147483648.0, 0}, {nan, 0}, {inf, 0},
                                         {-inf, 0}}) {
    ArrayRecord* result = run({55, 53, 42, 11}, {a, literal(c.subscript)});
    if (c.element == 0) {
      EXPECT_EQ(result, nullptr) << c.subscript;
      expect_error(ErrorCode::dimension_outside_array, "[a]");
    } else {
      ASSERT_NE(result, nullptr) << c.subscript;
      EXPECT_EQ(read_first_element(s, *result), c.element) << c.subscript;
      EXPECT_EQ(result->element_count, 1u);
      release_work_matrices(s);
    }
  }
}

// A 1 by 1 matrix is accepted because only the number of elements counts, not the number of
// dimensions; here it holds 3 and selects the third element.
TEST_F(EvaluatorTest, SubscriptsMustBeSingleValuesOfAnyShape) {
  ArrayRecord* a = named("a", {4});
  ArrayRecord* one_by_one = named("o", {1, 1}, {3});
  ArrayRecord* pair = named("p", {2});
  EXPECT_EQ(value_of({55, 53, 42, 11}, {a, one_by_one}), 3);
  EXPECT_EQ(run({55, 53, 42, 11}, {a, pair}), nullptr);
  expect_error(ErrorCode::subscript_not_single_value);
}

// Positions count from 0, and the column moves fastest: in the 2 by 3 matrix, (2, 1) is (2-1)*3 +
// (1-1) = 3. A third subscript selects a whole 2 by 3 plane of 6 elements, so (1, 1, 2) is at 6
// and (2, 3, 4) at 3*6 + 1*3 + 2 = 23.
TEST_F(EvaluatorTest, ElementPositionsFollowTheStorageOrder) {
  ArrayRecord* m = named("m", {2, 3});
  ArrayRecord* cube = named("cube", {2, 3, 4});
  const std::vector<uint8_t> two = {7, 53, 42, 12, 42, 11};
  const std::vector<uint8_t> three = {7, 53, 42, 12, 42, 12, 42, 11};
  EXPECT_EQ(value_of(two, {m, literal(2), literal(1)}), 3);
  EXPECT_EQ(value_of(two, {m, literal(2), literal(3)}), 5);
  EXPECT_EQ(value_of(three, {cube, literal(1), literal(1), literal(2)}), 6);
  EXPECT_EQ(value_of(three, {cube, literal(2), literal(3), literal(4)}), 23);
  // The value itself, read through the subscript of the same position.
  EXPECT_EQ(value_of({55, 53, 42, 12, 42, 12, 42, 11}, {cube, literal(2), literal(1), literal(3)}),
            16);
  // Each subscript is checked against its own dimension. Row 3, column 1 and row 1, column 4 are
  // both refused, although the latter would give position 3, which lies inside the array.
  EXPECT_EQ(run(two, {m, literal(3), literal(1)}), nullptr);
  expect_error(ErrorCode::dimension_outside_array, "[m]");
  EXPECT_EQ(run(two, {m, literal(1), literal(4)}), nullptr);
  expect_error(ErrorCode::dimension_outside_array, "[m]");
}

TEST_F(EvaluatorTest, TooFewSubscriptsTakeOperandsFromBeforeTheBracket) {
  // The array has two dimensions, so two entries are taken from the operand stack whatever the
  // bracket holds. With 3 before the bracket and 2 in it the position is (3-1)*3 + (2-1) = 7, and
  // the element there is 8, as the elements count up from 1.
  ArrayRecord* m = named("m", {3, 3});
  // 1 + m[2]: the 1 becomes the first subscript, and the addition then
  // finds no left operand.
  EXPECT_EQ(run({42, 2, 55, 53, 42, 11}, {literal(1), m, literal(2)}), nullptr);
  expect_error(ErrorCode::operand_stack_underflow);
  // 3 m[2] (two operands in a row) reads m(3, 2).
  EXPECT_EQ(value_of({42, 55, 53, 42, 11}, {literal(3), m, literal(2)}), 8);
}

// The sign waits on the operator stack while the bracket is worked out. Applied too early, to the
// array or to the subscript, it would leave a subscript of -2, which is out of range, or a whole
// negated array.
TEST_F(EvaluatorTest, SignsApplyToSubscriptedElementsAfterTheBracketCloses) {
  ArrayRecord* a = named("a", {3}, {4, 5, 6});
  EXPECT_EQ(value_of({64, 55, 53, 42, 11}, {a, literal(2)}), -5);
  EXPECT_EQ(value_of({42, 64, 55, 53, 42, 11}, {literal(1), a, literal(3)}), -5);
}

TEST_F(EvaluatorTest, SubscriptReadsOfFilesReadOneElement) {
  s.in_memory_limit = 0;
  ArrayRecord* a = named("a", {5000});
  // Making the array on file causes calls of its own, so the counts are reset once it exists.
  files.reset_counts();
  EXPECT_EQ(value_of({55, 53, 42, 11}, {a, literal(4321)}), 4321);
  // One read, for the element: the result is held in memory.
  EXPECT_EQ(files.calls(FileCall::read), 1u);
}

class ArithmeticTest : public EvaluatorTest {};

// The release list stays empty in every case, so the shapes are compared before a result is made.
// Dimension counts are compared before sizes: a plain vector of 3 and a 3 by 1 matrix differ in
// count, a 3 by 1 and a 1 by 3 matrix in size. In a product a plain vector is a column, so v3
// times v3 sets 1 column against 3 rows. More than two dimensions are refused even when the other
// factor is a single value.
TEST_F(ArithmeticTest, ShapeErrorsComeBeforeAnythingIsMade) {
  using enum ErrorCode;
  const char* const not_conformable = "when operand 1 columns not = operand 2 rows";
  ArrayRecord* v3 = named("v3", {3});
  ArrayRecord* c3 = named("c3", {3, 1});
  ArrayRecord* r3 = named("r3", {1, 3});
  ArrayRecord* one = named("one", {1, 1});
  ArrayRecord* cube = named("cube", {2, 2, 2});
  ArrayRecord* x = literal(2);
  struct Case {
    // One pointer type fits the operations because they share a signature, so a case can name its
    // operation directly.
    ArrayRecord* (*operation)(Session&, ArrayRecord&, ArrayRecord&);
    ArrayRecord* left;
    ArrayRecord* right;
    ErrorCode code;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {add_arrays, v3, x, different_dimension_sizes, " in addition"},
      {add_arrays, c3, v3, different_dimension_counts, " in addition"},
      {add_arrays, x, one, different_dimension_counts, " in addition"},
      {subtract_arrays, c3, r3, different_dimension_sizes, " in subtraction"},
      {subtract_arrays, v3, c3, different_dimension_counts, " in subtraction"},
      {divide_array, x, v3, multi_element_denominator, ""},
      {raise_power, v3, x, array_in_exponent, ""},
      {raise_power, x, v3, array_in_exponent, ""},
      {multiply_arrays, cube, x, cannot_calculate_arrays, "with more than 2 dimensions"},
      {multiply_arrays, x, cube, cannot_calculate_arrays, "with more than 2 dimensions"},
      {multiply_arrays, r3, r3, cannot_calculate_arrays, not_conformable},
      {multiply_arrays, v3, v3, cannot_calculate_arrays, not_conformable},
      {multiply_arrays, v3, c3, cannot_calculate_arrays, not_conformable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.operation(s, *c.left, *c.right), nullptr);
    expect_error(c.code, c.detail);
    EXPECT_TRUE(s.evaluator.release_list.empty());
  }
}

// Either zero and NaN are refused as divisors with the same error. An infinity divided by itself
// would be NaN in floating-point arithmetic; when both operands are the same record the result is
// exactly 1 instead.
TEST_F(ArithmeticTest, ZeroDivisorsAreCaughtAndXOverXIsExactlyOne) {
  ArrayRecord* a = named("a", {3});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double zero : {0.0, -0.0, nan}) {
    EXPECT_EQ(divide_array(s, *a, *literal(zero)), nullptr);
    expect_error(ErrorCode::divide_by_zero);
  }
  ArrayRecord* x = named("x", {1}, {std::numeric_limits<double>::infinity()});
  ArrayRecord* quotient = divide_array(s, *x, *x);
  ASSERT_NE(quotient, nullptr);
  EXPECT_EQ(read_first_element(s, *quotient), 1.0);
  ArrayRecord* cube = named("cube", {2, 2, 2});
  ArrayRecord* halves = divide_array(s, *cube, *literal(2));
  ASSERT_NE(halves, nullptr);
  // Division by a single value works on any number of dimensions and keeps the shape, whereas a
  // product refuses this array.
  EXPECT_EQ(halves->dimension_sizes, cube->dimension_sizes);
  EXPECT_EQ(contents(*halves), (std::vector<double>{0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4}));
}

// When both operands hold one element, the left one is the number and the result takes the shape
// of the right: 2 times a 1 by 1 matrix has two dimensions, the reverse has one. When only one of
// them holds a single element, the other gives the shape, on whichever side it stands.
TEST_F(ArithmeticTest, ScalingTakesTheShapeOfTheScaledOperand) {
  ArrayRecord* one = named("one", {1, 1}, {3});
  ArrayRecord* m = named("m", {2, 2});
  ArrayRecord* two = literal(2);
  ArrayRecord* left_number = multiply_arrays(s, *two, *one);
  ArrayRecord* right_number = multiply_arrays(s, *one, *two);
  ArrayRecord* matrix = multiply_arrays(s, *m, *one);
  ArrayRecord* square = multiply_arrays(s, *one, *one);
  ASSERT_EQ(s.error.code, ErrorCode::none);
  EXPECT_EQ(left_number->dimension_count, 2);
  EXPECT_EQ(right_number->dimension_count, 1);
  EXPECT_EQ(read_first_element(s, *right_number), 6);
  EXPECT_EQ(contents(*matrix), (std::vector<double>{3, 6, 9, 12}));
  EXPECT_EQ(matrix->dimension_sizes, m->dimension_sizes);
  EXPECT_EQ(read_first_element(s, *square), 9);
}

// The same operations on arrays in memory and on file, element for element.
class StorageParityTest : public EvaluatorTest {
 protected:
  // The same count and seed give the same values on each call, so a test can produce an operand's
  // contents again without reading the array.
  std::vector<double> random_values(size_t count, unsigned seed) {
    std::mt19937_64 generator(seed);
    std::uniform_real_distribution<double> values(-10, 10);
    std::vector<double> all(count);
    for (double& v : all) v = values(generator);
    return all;
  }
  // Runs `operation` on arrays of these shapes twice, in memory and on
  // file, and gives both results.
  template <class Operation>
  std::pair<std::vector<double>, std::vector<double>> both_ways(
      std::vector<uint32_t> left_sizes, std::vector<uint32_t> right_sizes, Operation operation) {
    // Index 0 holds the result from memory, index 1 the one from file, matching the loop variable.
    std::vector<double> results[2];
    for (int on_file = 0; on_file < 2; ++on_file) {
      // The limit decides where an array is put when it is made, so it is set before the operands
      // are created; a limit of 0 sends them to files.
      s.in_memory_limit = on_file ? 0 : default_in_memory_limit;
      // Frees the names l and r, which the previous round or an earlier call has used, so that
      // they can be made anew under the current limit.
      s.variables.delete_all_arrays();
      uint64_t left_count = 1, right_count = 1;
      for (uint32_t size : left_sizes) left_count *= size;
      for (uint32_t size : right_sizes) right_count *= size;
      ArrayRecord* left = named("l", left_sizes, random_values(left_count, 1));
      ArrayRecord* right = named("r", right_sizes, random_values(right_count, 2));
      if (on_file) {
        EXPECT_TRUE(left->on_file() && right->on_file());
      }
      ArrayRecord* result = operation(*left, *right);
      EXPECT_NE(result, nullptr) << s.error.code << s.error.detail;
      // The elements are copied out before the release below, which ends the life of the result.
      if (result) results[on_file] = contents(*result);
      release_work_matrices(s);
    }
    return {results[0], results[1]};
  }
};

// The vectors are compared for exact equality, with no tolerance. A different order of operations
// or an intermediate rounding on one path would show as a mismatch.
TEST_F(StorageParityTest, ElementWiseOperationsGiveTheSameBits) {
  auto [added_memory, added_file] =
      both_ways({30, 40}, {30, 40}, [&](ArrayRecord& l, ArrayRecord& r) { return add_arrays(s, l, r); });
  EXPECT_EQ(added_memory, added_file);
  auto [scaled_memory, scaled_file] = both_ways(
      {7}, {1}, [&](ArrayRecord& l, ArrayRecord& r) { return multiply_arrays(s, l, r); });
  EXPECT_EQ(scaled_memory, scaled_file);
  auto [divided_memory, divided_file] = both_ways(
      {2, 3, 4}, {1}, [&](ArrayRecord& l, ArrayRecord& r) { return divide_array(s, l, r); });
  EXPECT_EQ(divided_memory, divided_file);
}

// Floating-point sums depend on the order of their terms, so equality with the reference demands
// that tiling keeps the order of the plain summation. A plain vector of 7 is a 7 by 1 column, and
// the product still has two dimensions, here 5 by 1.
TEST_F(StorageParityTest, MatrixProductsAreSummedInOrderInMemoryAndOnFile) {
  struct Case {
    std::vector<uint32_t> left, right;
    size_t m, n, p;
  };
  // Small, square, one-dimensional operands as columns, and shapes that
  // need several tiles along each of the three loops.
  for (const Case& c : std::vector<Case>{{{2, 3}, {3, 2}, 2, 3, 2},
                                         {{40, 40}, {40, 40}, 40, 40, 40},
                                         {{5, 7}, {7}, 5, 7, 1},
                                         {{6}, {1, 9}, 6, 1, 9},
                                         {{1, 5000}, {5000, 1}, 1, 5000, 1},
                                         {{2, 1}, {1, 5000}, 2, 1, 5000},
                                         {{2, 5000}, {5000, 3}, 2, 5000, 3},
                                         {{300, 120}, {120, 50}, 300, 120, 50}}) {
    auto [memory, file] = both_ways(c.left, c.right, [&](ArrayRecord& l, ArrayRecord& r) {
      ArrayRecord* product = multiply_arrays(s, l, r);
      if (product) {
        EXPECT_EQ(product->dimension_count, 2);
        EXPECT_EQ(product->dimension_sizes, (std::vector<uint32_t>{uint32_t(c.m), uint32_t(c.p)}));
      }
      return product;
    });
    // Seeds 1 and 2 are those both_ways uses for the left and right operand, so the reference
    // works on the same numbers.
    std::vector<double> expected =
        reference_product(random_values(c.m * c.n, 1), random_values(c.n * c.p, 2), c.m, c.n, c.p);
    EXPECT_EQ(memory.size(), expected.size());
    EXPECT_TRUE(memory == expected) << c.m << " " << c.n << " " << c.p;
    EXPECT_TRUE(file == expected) << c.m << " " << c.n << " " << c.p;
  }
}

// Both operands are one record, so its file must be opened once and serve both sides of the
// product.
TEST_F(StorageParityTest, ASquareMatrixOnFileTimesItselfIsItsSquare) {
  s.in_memory_limit = 0;
  std::vector<double> values = random_values(90 * 90, 3);
  ArrayRecord* m = named("m", {90, 90}, values);
  files.reset_counts();
  ArrayRecord* square = multiply_arrays(s, *m, *m);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(files.calls(FileCall::open), 2u);  // m once, the result once
  // Where one read can hold m whole, it takes a few; the smallest blocking
  // reads it in many pieces, again for each tile.
  if (blocking.read_elements >= 90 * 90) {
    EXPECT_LT(files.calls(FileCall::read), 10u);
  }
  EXPECT_EQ(contents(*square), reference_product(values, values, 90, 90, 90));
}

// Adding an array to itself must cost the reads of one operand: blocks_of(20000) calls, not twice
// that.
TEST_F(StorageParityTest, AnArrayThatIsBothOperandsIsOpenedAndReadOnce) {
  s.in_memory_limit = 0;
  ArrayRecord* a = named("a", {20000});
  files.reset_counts();
  ArrayRecord* doubled = add_arrays(s, *a, *a);
  ASSERT_NE(doubled, nullptr);
  // a and the result are opened once each; a is read and the result
  // written in blocks, into a file whose space was reserved, not written.
  EXPECT_EQ(files.calls(FileCall::open), 2u);
  EXPECT_EQ(files.calls(FileCall::read), blocks_of(20000));
  EXPECT_EQ(files.calls(FileCall::allocate), 1u);
  EXPECT_EQ(files.calls(FileCall::write), blocks_of(20000));
  std::vector<double> elements = contents(*doubled);
  // Element p of the array is p + 1, so each sum must be exactly twice that.
  for (uint32_t p = 0; p < 20000; ++p) ASSERT_EQ(elements[p], 2.0 * (p + 1));
}

TEST_F(StorageParityTest, AFailingReadStopsTheOperationWithTheOperandsName) {
  s.in_memory_limit = 0;
  ArrayRecord* a = named("a", {20000});
  ArrayRecord* b = named("b", {20000});
  const size_t named_files = directory.file_count();
  // The first read fetches a block of a and the second a block of b, so the message must name b.
  files.fail_at(2, FileCall::read);
  EXPECT_EQ(subtract_arrays(s, *a, *b), nullptr);
  expect_error(ErrorCode::overflow_file_fault, "[b] can not be read from");
  // The count starts afresh with each fail_at, so this is the next open, the one for a.
  files.fail_at(1, FileCall::open);
  EXPECT_EQ(negate_array(s, *a), nullptr);
  expect_error(ErrorCode::overflow_file_fault, "[a] not found");
  files.fail_at(2, FileCall::read);
  // m is small enough to be read in one piece, even in the smallest.
  EXPECT_EQ(matrix_product(s, *named("m", {2, 10}), *named("n", {10, 100})), nullptr);
  expect_error(ErrorCode::overflow_file_fault, "[n] can not be read from");
  // These operations are called without evaluate around them, so the test releases the work
  // matrices itself.
  release_work_matrices(s);
  // The 2 stands for the files of m and n, made after the first count; files kept for reuse are
  // counted through the pool.
  EXPECT_EQ(directory.file_count(), named_files + 2 + s.file_pool.size());
  // The work matrices' files went with the release, or are kept for the
  // next ones; the operands are unchanged.
  EXPECT_EQ(contents(*b)[19999], 20000);
}

}  // namespace
}  // namespace gridwork
