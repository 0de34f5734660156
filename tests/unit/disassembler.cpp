#include "disassembler.h"

#include <string>
#include <string_view>

#include "compiler/lexicon.h"
#include "compiler/opcodes.h"

namespace gridwork {

namespace {

struct CodeName {
  uint8_t code;
  std::string_view name;
};

// The codes that are no function; the functions are named by the lexicon.
constexpr CodeName operator_names[] = {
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
};

// A function of several names (arctan4 and arctan_4) is shown by the first
// in sorted order.
std::string name_of(uint8_t code) {
  for (const CodeName& entry : operator_names) {
    if (entry.code == code) return std::string(entry.name);
  }
  for (std::string_view name : function_names()) {
    if (find_function(name)->code == code) return std::string(name);
  }
  std::string unknown = "#";
  unknown += std::to_string(code);
  return unknown;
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
