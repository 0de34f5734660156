// The special-function dispatch on code strings that the compiler does not
// produce: pieces without their separators, a first code that is no
// special function, and calls followed by the codes of further items.
#include "eval/special_functions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "storage/element_storage.h"
#include "compiler/opcodes.h"
#include "core/error.h"
#include "error_code_output.h"
#include "eval/evaluator.h"
#include "session.h"
#include "test_session.h"

namespace gridwork {
namespace {

// Hand-builds the code strings and operand lists of special-function calls and checks the result,
// the cursor and the error the evaluator leaves behind. The helper inherits a session and appends
// operands in the order in which the operand codes take them, so its calls must follow that order.
// owned keeps the records alive, since operands holds only plain pointers to them. The tests then
// read the outcome from the same session.
struct Call : TestSession {
  std::vector<ArrayPtr> owned;  // the operands
  OperandList operands;

  ArrayRecord* value(double v) {
    // Every value carries the name x, so operands are told apart by position and pointer, never by
    // name.
    owned.push_back(make_value_record("x", v));
    operands.push_back(owned.back().get());
    return owned.back().get();
  }
  // The same array once more, as a name written twice.
  void again(ArrayRecord* array) { operands.push_back(array); }
  ArrayRecord* list(uint32_t size) {
    owned.push_back(make_array_record(s, "v", 1, {size}));
    operands.push_back(owned.back().get());
    return owned.back().get();
  }
};

constexpr uint8_t sep = op_item_separator;
constexpr uint8_t opd = op_operand;

TEST(SpecialFunctionsTest, NextArgumentValueMovesPastEachPieceAndItsOperands) {
  Call c;
  c.value(2);
  c.value(3);
  c.value(4);
  // Reads as 2 + 3, then 4. The separator is at index 3, so the first call returns 5, leaves code
  // at index 4 and has used two operands.
  const std::vector<uint8_t> codes = {opd, op_add, opd, sep, opd, 0};
  const uint8_t* code = codes.data();
  size_t cursor = 0;
  EXPECT_EQ(next_argument_value(c.s, code, c.operands, cursor), 5.0);
  EXPECT_EQ(code, codes.data() + 4);
  EXPECT_EQ(cursor, 2u);
  // The second piece ends the codes: no separator follows it.
  EXPECT_EQ(next_argument_value(c.s, code, c.operands, cursor), 0.0);
  EXPECT_EQ(c.s.error.code, ErrorCode::root_syntax);
  // The 4 was taken before the missing separator was noticed, so the cursor moves from 2 to 3
  // although the call fails.
  EXPECT_EQ(cursor, 3u);
}

TEST(SpecialFunctionsTest, EvaluateAtRunsThePieceAgainWithTheVariableSet) {
  Call c;
  ArrayRecord* x = c.value(0);
  c.value(10);
  const std::vector<uint8_t> codes = {opd, op_multiply, opd, 0};
  // The piece is x * 10, and the start operand is passed as 0 both times, so each run takes the
  // same operands: 1.5 gives 15, then -2 gives -20.
  EXPECT_EQ(evaluate_at(c.s, *x, 1.5, codes.data(), c.operands, 0), 15.0);
  EXPECT_EQ(evaluate_at(c.s, *x, -2, codes.data(), c.operands, 0), -20.0);
  // The last value set stays in the variable; evaluate_at does not put the old one back.
  EXPECT_EQ(read_first_element(c.s, *x), -2.0);
  EXPECT_TRUE(c.s.evaluator.release_list.empty());
}

TEST(SpecialFunctionsTest, AnIntegralWithoutItsBodyIsASyntaxErrorOfTheIntegral) {
  Call c;
  ArrayRecord* x = c.value(7);
  c.value(0);
  c.value(1);
  // Three pieces only: the variable and the limits 0 and 1, with no expression to integrate.
  const std::vector<uint8_t> codes = {fn_integ_a_simpson, op_open, opd, sep, opd, sep, opd, 0};
  size_t cursor = 0;
  EXPECT_EQ(run_special_call(c.s, codes.data(), c.operands, cursor), nullptr);
  EXPECT_EQ(c.s.error.code, ErrorCode::integral_syntax);
  // The variable still holds its 7, so the call failed before giving it any trial value.
  EXPECT_EQ(read_first_element(c.s, *x), 7.0);
}

TEST(SpecialFunctionsTest, NewtonWithoutTheDerivativeFailsBeforeAnythingIsEvaluated) {
  Call c;
  write_first_element(c.s, *c.s.specials.out_iterations, 1);
  // root_newton(x, 1 / 0, x - 2): the guess would fail with error 5.
  ArrayRecord* x = c.value(7);
  c.value(1);
  c.value(0);
  // The expression must use the very record of the first argument, or setting the variable would
  // not change it.
  c.again(x);
  c.value(2);
  const std::vector<uint8_t> codes = {
      fn_root_newton, op_open, opd, sep, opd, op_divide, opd, sep, opd, op_subtract, opd, 0};
  size_t cursor = 0;
  EXPECT_EQ(run_special_call(c.s, codes.data(), c.operands, cursor), nullptr);
  // A syntax error, not the division's, shows that the pieces are checked before the guess is
  // evaluated.
  EXPECT_EQ(c.s.error.code, ErrorCode::root_syntax);
  EXPECT_EQ(read_first_element(c.s, *x), 7.0);
  EXPECT_EQ(c.out.str(), "");
}

TEST(SpecialFunctionsTest, ARootFinderWithoutItsBodyIsASyntaxErrorOfTheRootFunction) {
  Call c;
  c.value(7);
  c.value(0);
  c.value(2);
  const std::vector<uint8_t> codes = {fn_root_inthalf, op_open, opd, sep, opd, sep, opd, 0};
  size_t cursor = 0;
  EXPECT_EQ(run_special_call(c.s, codes.data(), c.operands, cursor), nullptr);
  // The same shape of codes as the integral without its body, but the error follows the family of
  // the function called.
  EXPECT_EQ(c.s.error.code, ErrorCode::root_syntax);
}

TEST(SpecialFunctionsTest, OnlyTheCallsOwnOperandsMustBeSingleValues) {
  Call c;
  ArrayRecord* x = c.value(3);
  c.again(x);
  c.value(2);
  c.list(3);
  // derivative_1(x, x^2) followed by the codes of a further item v.
  const std::vector<uint8_t> codes = {fn_derivative_1, op_open, opd, sep, opd,
                                      op_power,        opd,     sep, opd, 0};
  size_t cursor = 0;
  ArrayRecord* result = run_special_call(c.s, codes.data(), c.operands, cursor);
  ASSERT_NE(result, nullptr) << c.s.error.code;
  // The derivative of x^2 at 3 is 2 * 3 = 6, compared with a tolerance because it is found
  // numerically.
  EXPECT_NEAR(read_first_element(c.s, *result), 6.0, 1e-6);
  // The call used x, x and 2; the three-element list at index 3 is left for the next item.
  EXPECT_EQ(cursor, 3u);

  // A multi-element operand inside the call is refused before anything runs.
  std::swap(c.operands[2], c.operands[3]);
  // The list is now the exponent, inside the call. The cursor must go back to 0, as the first call
  // left it at 3.
  cursor = 0;
  EXPECT_EQ(run_special_call(c.s, codes.data(), c.operands, cursor), nullptr);
  EXPECT_EQ(c.s.error.code, ErrorCode::array_in_special_function);
}

TEST(SpecialFunctionsTest, AFirstCodeThatIsNoSpecialFunctionIsMalformed) {
  Call c;
  c.value(3);
  const std::vector<uint8_t> codes = {op_subtract, fn_derivative_1, op_open, opd, 0};
  size_t cursor = 0;
  EXPECT_EQ(run_special_call(c.s, codes.data(), c.operands, cursor), nullptr);
  EXPECT_EQ(c.s.error.code, ErrorCode::malformed_equation);

  // Without this the error checked below could be the one left by the first call.
  clear_error(c.s);
  // list also appends the array, which may move the vector's storage; C++17 evaluates the right
  // side first, so front() refers to the grown vector.
  c.operands.front() = c.list(2);
  cursor = 0;
  EXPECT_EQ(run_special_call(c.s, codes.data(), c.operands, cursor), nullptr);
  // Both faults are present now, and the operand check wins over the malformed first code.
  EXPECT_EQ(c.s.error.code, ErrorCode::array_in_special_function);
}

}  // namespace
}  // namespace gridwork
