#pragma once
// The vocabulary of the statement language: reserved constants, functions
// with their codes, and the rules a name must obey.
#include <cstdint>
#include <string_view>
#include <vector>

namespace gridwork {

struct Session;

struct ConstantEntry {
  std::string_view name;  // lower case, as matched after lower-casing
  double value;           // the stored double, bit for bit
};

struct FunctionEntry {
  std::string_view name;   // lower case, as matched after lower-casing
  uint8_t code;            // shares the numbering of the op-codes
  uint8_t argument_count;  // commas expected between its brackets, plus one
};

// Exact, case-sensitive whole-name lookups; callers lower-case first where
// letter case must not matter. nullptr when there is no such entry.
const ConstantEntry* find_constant(std::string_view name);
const FunctionEntry* find_function(std::string_view name);
// Every name of the two tables, sorted.
std::vector<std::string_view> constant_names();
std::vector<std::string_view> function_names();

// Letters, digits, '_', '\'', '$' and '.': the characters of a word of a
// name.
bool is_name_character(char c);

// + - * / ^ ( [ { ) ] } , = ; line feed, form feed, carriage return, double
// quote and the end of the text (NUL). Blanks and tabs do not end a name.
bool is_name_terminator(char c);

// The name at the start of text: leading white space skipped, then at most
// 21 characters (the rest of a longer one is dropped without a message) up
// to the first operator, bracket, separator, '=', ';', line feed, form
// feed, carriage return or double quote, trimmed. Raises error 49 for a
// character outside the allowed set; the name is given back either way, as
// a view into text.
std::string_view extract_name(Session& s, std::string_view text);

// The rules for a name given to a new array by a create, dimension or
// redimension statement; raises error 8 with the rule's detail.
void check_new_array_name(Session& s, std::string_view name);

}  // namespace gridwork
