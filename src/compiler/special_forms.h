#pragma once
// The shape of each special function's call, written once: the compiler
// counts, separates and checks calls by it, the evaluator finds their
// pieces by it.
//
// A call compiles to its function code, op_open, then its arguments parted
// by op_item_separator codes; the call's closing op_close is dropped. Its
// leading arguments are single operands, each an op_operand: the variable,
// and for derivative the order before it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compiler/opcodes.h"
#include "core/error.h"

namespace gridwork {

struct SpecialForm {
  uint8_t code;              // the function code
  uint8_t arguments;         // pieces of the call, one per argument
  uint8_t leading_operands;  // leading arguments that must each be a single operand
  ErrorCode syntax_error;    // raised when one of them is not
  std::string_view parameters;  // the call's arguments as a user reads them, in brackets

  // The item separators the call brings with it.
  constexpr int separators_inside() const { return arguments - 1; }
  // The codes after the function code that the call must begin with:
  // op_open, then an op_operand and an op_item_separator for each leading
  // operand.
  constexpr size_t leading_codes() const { return 1 + 2 * size_t{leading_operands}; }
  constexpr uint8_t leading_code(size_t k) const {
    return k == 0 ? op_open : k % 2 == 1 ? op_operand : op_item_separator;
  }
  // From the function code to the piece after the variable: the body of a
  // derivative, the first further argument of the others.
  constexpr size_t after_variable() const { return 1 + leading_codes(); }
};

// The calls as written.
inline constexpr SpecialForm special_forms[] = {
    {fn_derivative_1, 2, 1, ErrorCode::derivative_syntax, "(variable, expression)"},
    {fn_derivative_2, 2, 1, ErrorCode::derivative_syntax, "(variable, expression)"},
    {fn_derivative, 3, 2, ErrorCode::fundamental_derivative_syntax, "(order, variable, expression)"},
    {fn_integ_a_simpson, 4, 1, ErrorCode::integral_syntax, "(variable, low, high, expression)"},
    {fn_root_inthalf, 4, 1, ErrorCode::root_syntax, "(variable, low, high, expression)"},
    {fn_root_linint, 4, 1, ErrorCode::root_syntax, "(variable, low, high, expression)"},
    {fn_root_muller, 4, 1, ErrorCode::root_syntax, "(variable, middle, spread, expression)"},
    {fn_root_newton, 4, 1, ErrorCode::root_syntax, "(variable, start, expression, derivative)"},
    {fn_root_secant, 4, 1, ErrorCode::root_syntax, "(variable, low, high, expression)"},
};

// Each code has one form.
static_assert([] {
  for (size_t i = 0; i < std::size(special_forms); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (special_forms[i].code == special_forms[j].code) return false;
    }
  }
  return true;
}());

// The entry of each code in special_forms, or -1. Looked up for every code
// of every statement, so it is one index, not a search.
inline constexpr std::array<int8_t, 256> special_form_index = [] {
  std::array<int8_t, 256> index{};
  index.fill(-1);
  for (size_t i = 0; i < std::size(special_forms); ++i) {
    index[special_forms[i].code] = static_cast<int8_t>(i);
  }
  return index;
}();

// The form of a special function; nullptr for any other code.
constexpr const SpecialForm* find_special_form(uint8_t code) {
  int8_t entry = special_form_index[code];
  return entry < 0 ? nullptr : &special_forms[entry];
}

// The functions that must stand alone in a statement or data item.
constexpr bool is_special_function(uint8_t code) { return find_special_form(code) != nullptr; }

// The codes that draw an entry of the statement's OperandList, by which a
// call's pieces find their first operand.
constexpr bool takes_operand(uint8_t code) {
  return code == op_operand || code == op_subscript || code == op_element_assign ||
         code == op_create || code == op_redimension;
}

// The code after the first op_item_separator from `code` on, or nullptr
// when the codes end first.
constexpr const uint8_t* after_separator(const uint8_t* code) {
  while (*code != op_end && *code != op_item_separator) ++code;
  return *code == op_end ? nullptr : code + 1;
}

}  // namespace gridwork
