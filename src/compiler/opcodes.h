#pragma once
// One-byte codes of a compiled statement. Operators, brackets, separators,
// statement markers and functions share one numbering; 0 ends a code string.
#include <cstdint>

namespace gridwork {

enum OpCode : uint8_t {
  op_end = 0,
  op_add = 2,
  op_element_assign = 7,
  op_assign = 8,
  op_close = 11,
  op_comma = 12,
  op_create = 17,
  op_redimension = 21,
  op_divide = 34,
  op_item_separator = 35,
  op_value_mark = 37,
  op_operand = 42,
  op_multiply = 50,
  op_negate = 52,
  op_open = 53,
  op_power = 54,
  op_subscript = 55,
  op_subtract = 64,
};

// Function codes (the function table).
enum FunctionCode : uint8_t {
  fn_abs = 1,
  fn_arccos = 3,
  fn_arcsin = 4,
  fn_arctan = 5,
  fn_arctan4 = 6,
  fn_log_b = 9,
  fn_ceil = 10,
  fn_cos = 27,
  fn_cosec = 28,
  fn_cotan = 29,
  fn_derive_list = 30,
  fn_derivative_1 = 31,
  fn_derivative_2 = 32,
  fn_derivative = 33,
  fn_exp = 36,
  fn_floor = 38,
  fn_hypcos = 39,
  fn_hypsin = 40,
  fn_hyptan = 41,
  fn_integ_a_simpson = 43,
  fn_integ_list = 44,
  fn_log = 48,
  fn_mod = 49,
  fn_ln = 51,
  fn_root_inthalf = 56,
  fn_root_linint = 57,
  fn_root_muller = 58,
  fn_root_newton = 59,
  fn_root_secant = 60,
  fn_sec = 61,
  fn_sin = 62,
  fn_sqrt = 63,
  fn_tan = 65,
};

// The codes after which no left operand stands: an operator, an opening
// bracket or a comma.
constexpr bool is_operator_code(uint8_t code) {
  return code == op_add || code == op_comma || code == op_divide || code == op_multiply ||
         code == op_open || code == op_power || code == op_subtract;
}

// The end of a piece of codes: the end of the string, an item separator or
// the value mark.
constexpr bool ends_piece(uint8_t code) {
  return code == op_end || code == op_item_separator || code == op_value_mark;
}

}  // namespace gridwork
