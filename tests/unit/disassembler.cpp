/*
 * Turns a string of byte codes into one line of readable words. The bytes are taken in order, each
 * is looked up in a constant table of code and name pairs, and the words are joined by single
 * blanks. A byte the table lacks still yields a word, so the output has as many words as the input
 * has bytes. No state is kept between calls.
 */
#include "disassembler.h"

#include <string>
#include <string_view>

#include "compiler/opcodes.h"

namespace gridwork {

namespace {

struct CodeName {
  uint8_t code;
  std::string_view name;
};

// arctan4 and arctan_4 share one code, shown by the first name.
constexpr CodeName code_names[] = {
    {op_end, "end"},
    {op_add, "add"},
    {op_element_assign, "element_assign"},
    {op_assign, "assign"},
    {op_close, "close"},
    {op_comma, "comma"},
    {op_create, "create"},
    {op_redimension, "redimension"},
    {op_divide, "divide"},
    {op_item_separator, "item_separator"},
    {op_value_mark, "value_mark"},
    {op_operand, "operand"},
    {op_multiply, "multiply"},
    {op_negate, "negate"},
    {op_open, "open"},
    {op_power, "power"},
    {op_subscript, "subscript"},
    {op_subtract, "subtract"},
    {fn_abs, "abs"},
    {fn_arccos, "arccos"},
    {fn_arcsin, "arcsin"},
    {fn_arctan, "arctan"},
    {fn_arctan4, "arctan4"},
    {fn_log_b, "log_b"},
    {fn_ceil, "ceil"},
    {fn_cos, "cos"},
    {fn_cosec, "cosec"},
    {fn_cotan, "cotan"},
    {fn_derive_list, "derive_list"},
    {fn_derivative_1, "derivative_1"},
    {fn_derivative_2, "derivative_2"},
    {fn_derivative, "derivative"},
    {fn_exp, "exp"},
    {fn_floor, "floor"},
    {fn_hypcos, "hypcos"},
    {fn_hypsin, "hypsin"},
    {fn_hyptan, "hyptan"},
    {fn_integ_a_simpson, "integ_a_simpson"},
    {fn_integ_list, "integ_list"},
    {fn_log, "log"},
    {fn_mod, "mod"},
    {fn_ln, "ln"},
    {fn_root_inthalf, "root_inthalf"},
    {fn_root_linint, "root_linint"},
    {fn_root_muller, "root_muller"},
    {fn_root_newton, "root_newton"},
    {fn_root_secant, "root_secant"},
    {fn_sec, "sec"},
    {fn_sin, "sin"},
    {fn_sqrt, "sqrt"},
    {fn_tan, "tan"},
};

// The scan stops at the first match, so where two entries had the same code the earlier name would
// win.
std::string name_of(uint8_t code) {
  for (const CodeName& entry : code_names) {
    if (entry.code == code) return std::string(entry.name);
  }
  // to_string takes the byte as an integer, so it shows as a decimal number and not as a
  // character.
  return "#" + std::to_string(code);
}

}  // namespace

std::string disassemble(const std::vector<uint8_t>& codes) {
  std::string text;
  for (uint8_t code : codes) {
    // The blank goes before a word, not after it, so there is none at the end and an empty input
    // gives an empty text.
    if (!text.empty()) text += ' ';
    text += name_of(code);
  }
  return text;
}

}  // namespace gridwork
