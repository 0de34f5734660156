#include "compiler/lexicon.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string>

#include "compiler/opcodes.h"
#include "compiler/special_forms.h"
#include "core/error.h"
#include "core/limits.h"
#include "core/text.h"
#include "storage/special_variables.h"

namespace gridwork {

namespace {

constexpr double bits(uint64_t pattern) { return std::bit_cast<double>(pattern); }

// Six of these are one unit in the last place away from the double nearest
// the exact quantity (1/pi, 1/sqrt(pi), 2/pi, e, ln 2, pi/2); scripts rely on
// the stored values, so they are kept as they are. Sorted by name in byte
// order for the bisection.
constexpr ConstantEntry constant_table[] = {
    {"_1_pi", bits(0x3FD45F306DC9C882)},
    {"_1_sqrt_2", bits(0x3FE6A09E667F3BCD)},
    {"_1_sqrt_pi", bits(0x3FE20DD750429B6E)},
    {"_2_pi", bits(0x3FE45F306DC9C882)},
    {"_2_sqrt_pi", bits(0x3FF20DD750429B6D)},
    {"_base_10_e", bits(0x3FDBCB7B1526E50E)},
    {"_base_2_e", bits(0x3FF71547652B82FE)},
    {"_e", bits(0x4005BF0A8B14576A)},
    {"_ln_10", bits(0x40026BB1BBB55516)},
    {"_ln_2", bits(0x3FE62E42FEFA39F0)},
    {"_pi", bits(0x400921FB54442D18)},
    {"_pi_2", bits(0x3FF921FB54442D19)},
    {"_pi_4", bits(0x3FE921FB54442D18)},
    {"_sqrt_2", bits(0x3FF6A09E667F3BCD)},
};

// A special function takes the arguments of its form.
constexpr uint8_t arguments_of(uint8_t special) { return find_special_form(special)->arguments; }

// Sorted by name in byte order for the bisection. Two names share code 6.
constexpr FunctionEntry function_table[] = {
    {"abs", fn_abs, 1},
    {"arccos", fn_arccos, 1},
    {"arcsin", fn_arcsin, 1},
    {"arctan", fn_arctan, 1},
    {"arctan4", fn_arctan4, 2},
    {"arctan_4", fn_arctan4, 2},
    {"ceil", fn_ceil, 1},
    {"cos", fn_cos, 1},
    {"cosec", fn_cosec, 1},
    {"cotan", fn_cotan, 1},
    {"derivative", fn_derivative, arguments_of(fn_derivative)},
    {"derivative_1", fn_derivative_1, arguments_of(fn_derivative_1)},
    {"derivative_2", fn_derivative_2, arguments_of(fn_derivative_2)},
    {"derive_list", fn_derive_list, 2},
    {"exp", fn_exp, 1},
    {"floor", fn_floor, 1},
    {"hypcos", fn_hypcos, 1},
    {"hypsin", fn_hypsin, 1},
    {"hyptan", fn_hyptan, 1},
    {"integ_a_simpson", fn_integ_a_simpson, arguments_of(fn_integ_a_simpson)},
    {"integ_list", fn_integ_list, 2},
    {"ln", fn_ln, 1},
    {"log", fn_log, 1},
    {"log_b", fn_log_b, 2},
    {"mod", fn_mod, 2},
    {"root_inthalf", fn_root_inthalf, arguments_of(fn_root_inthalf)},
    {"root_linint", fn_root_linint, arguments_of(fn_root_linint)},
    {"root_muller", fn_root_muller, arguments_of(fn_root_muller)},
    {"root_newton", fn_root_newton, arguments_of(fn_root_newton)},
    {"root_secant", fn_root_secant, arguments_of(fn_root_secant)},
    {"sec", fn_sec, 1},
    {"sin", fn_sin, 1},
    {"sqrt", fn_sqrt, 1},
    {"tan", fn_tan, 1},
};

// Every special function can be called by name.
static_assert(std::all_of(std::begin(special_forms), std::end(special_forms), [](const SpecialForm& form) {
  return std::any_of(std::begin(function_table), std::end(function_table),
                     [&form](const FunctionEntry& entry) { return entry.code == form.code; });
}));

constexpr auto by_name = [](const auto& a, const auto& b) { return a.name < b.name; };
static_assert(std::is_sorted(std::begin(constant_table), std::end(constant_table), by_name));
static_assert(std::is_sorted(std::begin(function_table), std::end(function_table), by_name));

template <typename Entry, size_t count>
const Entry* bisect(const Entry (&table)[count], std::string_view name) {
  size_t low = 0;
  size_t high = count;
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    int order = name.compare(table[middle].name);
    if (order == 0) return &table[middle];
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}


// Blanks and tabs inside a name are kept; those around it are trimmed.
bool allowed_in_name(char c) { return is_name_character(c) || c == ' ' || c == '\t'; }

}  // namespace

bool is_name_character(char c) {
  return is_letter(c) || is_digit(c) || c == '_' || c == '\'' || c == '$' || c == '.';
}

bool is_name_terminator(char c) {
  switch (c) {
    case '+': case '-': case '*': case '/': case '^':
    case '(': case '[': case '{': case ')': case ']': case '}':
    case ',': case '=': case ';': case '\n': case '\f': case '\r': case '"': case '\0':
      return true;
    default:
      return false;
  }
}

// Every constant's name begins with '_', which turns most names down at once.
static_assert(std::all_of(std::begin(constant_table), std::end(constant_table),
                          [](const ConstantEntry& entry) { return entry.name.starts_with('_'); }));

const ConstantEntry* find_constant(std::string_view name) {
  if (!name.starts_with('_')) return nullptr;
  return bisect(constant_table, name);
}

const FunctionEntry* find_function(std::string_view name) { return bisect(function_table, name); }

std::vector<std::string_view> constant_names() {
  std::vector<std::string_view> names;
  for (const ConstantEntry& entry : constant_table) names.push_back(entry.name);
  return names;
}

std::vector<std::string_view> function_names() {
  std::vector<std::string_view> names;
  for (const FunctionEntry& entry : function_table) names.push_back(entry.name);
  return names;
}

std::string_view extract_name(Session& s, std::string_view text) {
  // A command argument starts with the blank after its colon; that blank
  // must not use up one of the 21 characters.
  size_t start = 0;
  while (start < text.size() && is_white_space(static_cast<unsigned char>(text[start]))) ++start;
  size_t end = start;
  while (end < text.size() && !is_name_terminator(text[end]) && end - start < max_name_characters) ++end;
  while (end > start && is_white_space(static_cast<unsigned char>(text[end - 1]))) --end;
  std::string_view name = text.substr(start, end - start);
  if (!std::all_of(name.begin(), name.end(), allowed_in_name)) {
    raise_error(s, ErrorCode::illegal_variable_name, "[%s]", std::string(name).c_str());
  }
  return name;
}

void check_new_array_name(Session& s, std::string_view name) {
  if (name.empty()) {
    raise_error(s, ErrorCode::cannot_create_array, "without a name");
    return;
  }
  char first = name.front();
  if (!is_letter(first) && first != '_' && first != '\'' && first != '$') {
    raise_error(s, ErrorCode::cannot_create_array, "with first character [%c]", first);
    return;
  }
  // As typed: _PI may name an array although it means pi in an expression.
  if (find_constant(name) != nullptr) {
    raise_error(s, ErrorCode::cannot_create_array, "[%s]; it is a reserved constant name",
                std::string(name).c_str());
    return;
  }
  if (find_special_variable(s, name) != nullptr) {
    raise_error(s, ErrorCode::cannot_create_array, "[%s]; it is a reserved variable name",
                std::string(name).c_str());
  }
}

}  // namespace gridwork
