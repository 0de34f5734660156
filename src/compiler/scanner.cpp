#include "compiler/scanner.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "compiler/lexicon.h"
#include "compiler/opcodes.h"
#include "compiler/special_forms.h"
#include "core/error.h"
#include "core/limits.h"
#include "core/text.h"
#include "platform/fp_traps.h"
#include "session.h"

namespace gridwork {

namespace {

bool char_at_is_digit(std::string_view text, size_t i) { return i < text.size() && is_digit(text[i]); }

// The separator count is a 16-bit quantity and wraps like one.
void add_pending(CompileState& state, int delta) {
  state.pending_separators = static_cast<int16_t>(state.pending_separators + delta);
}

// A literal lives in memory whatever the in-memory limit.
void append_literal(Session& s, CompileState& state, double value) {
  ArrayPtr literal = take_spare_record(s);
  literal->elements[0] = value;
  state.literals.push_back(std::move(literal));
  state.operands.push_back(state.literals.back().get());
}

// One past the longest leading part of the form digits[.[digits]] or .digits,
// with an optional exponent that has digits; start itself when there is none.
size_t end_of_decimal(std::string_view text, size_t start) {
  size_t i = start;
  while (char_at_is_digit(text, i)) ++i;
  bool has_digits = i > start;
  if (i < text.size() && text[i] == '.') {
    size_t fraction = i + 1;
    while (char_at_is_digit(text, fraction)) ++fraction;
    has_digits = has_digits || fraction > i + 1;
    if (has_digits) i = fraction;
  }
  if (!has_digits) return start;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t exponent = i + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (char_at_is_digit(text, exponent)) {
      while (char_at_is_digit(text, exponent)) ++exponent;
      i = exponent;
    }
  }
  return i;
}

// A literal beyond the double range gives the largest finite double rather
// than an overflow trap; one that underflows gives what the conversion gives.
// Without an exponent a literal needs more than DBL_MAX_10_EXP digits to
// leave the range of normal doubles, far more than a statement holds: such a
// literal is converted in place, with no C string to make and the traps left
// as they are. Both conversions give the nearest double.
double convert_decimal(std::string_view digits) {
  if (digits.empty()) return 0.0;
  bool has_exponent =
      std::any_of(digits.begin(), digits.end(), [](char c) { return c == 'e' || c == 'E'; });
  double value = 0.0;
  if (!has_exponent && digits.size() <= DBL_MAX_10_EXP) {
    [[maybe_unused]] std::from_chars_result converted =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    assert(converted.ec == std::errc{} && converted.ptr == digits.data() + digits.size());
    return value;
  }
  std::string copy(digits);
  {
    TrapsMasked masked;
    value = std::strtod(copy.c_str(), nullptr);
  }
  return std::isinf(value) ? DBL_MAX : value;
}

void translate_close(Session& s, CompileState& state) {
  if (state.last_code() == op_comma) {
    raise_error(s, ErrorCode::misplaced_closing);
    return;
  }
  --state.depth;
  state.codes.push_back(op_close);
  if (state.depth < 0) raise_error(s, ErrorCode::unbalanced_brackets);
}

void translate_comma(Session& s, CompileState& state) {
  if (state.last_code() == op_open) {
    raise_error(s, ErrorCode::misplaced_opening);
    return;
  }
  if (state.special_count != 0 && state.depth == 1) {
    state.codes.push_back(op_item_separator);
  } else if (state.first_code() != op_assign || state.depth != 0) {
    state.codes.push_back(op_comma);
  } else if (state.special_count != 0) {
    // The data item just ended was a special function call: its closing
    // bracket gives way to the separator.
    state.codes.back() = op_item_separator;
    state.special_count = 0;
  } else {
    state.codes.push_back(op_item_separator);
  }
  // The commas of a dimension list are not counted.
  if (!(state.shapes_array() && state.depth <= 1)) add_pending(state, -1);
}

void translate_equals(Session& s, CompileState& state) {
  if (state.depth != 0) {
    raise_error(s, ErrorCode::unbalanced_brackets);
    return;
  }
  if (state.pending_separators != 0) {
    raise_error(s, ErrorCode::not_enough_data, "assignment");
    return;
  }
  if (state.equals_count != 0) {
    raise_error(s, ErrorCode::too_many_equal_signs);
    return;
  }
  ++state.equals_count;
  if (state.operands.empty()) {
    raise_error(s, ErrorCode::no_variable_before_equals);
    return;
  }
  ArrayRecord* first = state.operands.front();
  if (!first->name) {
    raise_error(s, ErrorCode::constant_as_variable);
    return;
  }
  state.target = first;
  if (state.first_code() == op_subscript) {
    state.codes.front() = op_element_assign;
    state.codes.push_back(op_value_mark);
    return;
  }
  // Everything before the = is dropped from the codes; one more data item is
  // expected for each element beyond the first.
  state.codes.assign(1, op_assign);
  add_pending(state, static_cast<uint16_t>(state.target->element_count) - 1);
}

void translate_function(Session& s, CompileState& state, const FunctionEntry& function) {
  if (is_special_function(function.code)) {
    uint8_t last = state.last_code();
    bool misplaced = state.special_count != 0 ||
                     (!state.codes.empty() && last != op_value_mark && last != op_comma &&
                      state.first_code() != op_assign);
    if (misplaced) {
      raise_error(s, ErrorCode::special_function_misplaced);
      return;
    }
    ++state.special_count;
    state.special_code = function.code;
  }
  add_pending(state, function.argument_count - 1);
  state.codes.push_back(function.code);
}

// The tables are matched in lower case. A name is at most 21 characters, so
// its lower-case copy lives on the stack rather than in a string of its own.
class LowerCaseName {
 public:
  explicit LowerCaseName(std::string_view name) : size_(name.size()) {
    assert(size_ <= max_name_characters);
    std::transform(name.begin(), name.end(), text_, lower_case_of);
  }
  std::string_view view() const { return {text_, size_}; }

 private:
  char text_[max_name_characters]{};
  size_t size_;
};

void translate_name(Session& s, CompileState& state) {
  ScannedName scanned = scan_name(s, state.text, state.position);
  if (s.failed()) return;
  --state.position;
  // The name after a create, dimension or redimension prefix is the array's
  // name as typed, whatever function or constant it spells.
  uint8_t last = state.last_code();
  bool names_shaped_array = last == op_create || last == op_redimension;
  LowerCaseName lower_case_name(scanned.name);
  std::string_view lowered = lower_case_name.view();

  if (scanned.bracket_follows) {
    const FunctionEntry* function = names_shaped_array ? nullptr : find_function(lowered);
    if (function != nullptr) {
      translate_function(s, state, *function);
      return;
    }
    reference_array(s, state, scanned.name);
    if (s.failed() || names_shaped_array) return;
    state.codes.push_back(op_subscript);
    add_pending(state, state.operands.back()->dimension_count - 1);
    return;
  }

  const ConstantEntry* constant = names_shaped_array ? nullptr : find_constant(lowered);
  if (constant != nullptr) {
    append_literal(s, state, constant->value);
  } else {
    reference_array(s, state, scanned.name);
    if (s.failed()) return;
  }
  state.codes.push_back(op_operand);
}

}  // namespace

double scan_number(Session& s, std::string_view text, size_t& position) {
  size_t value_end = end_of_decimal(text, position);
  double value = convert_decimal(text.substr(position, value_end - position));
  // 1.2.3 is one token worth 1.2: every further digit and point is part of it.
  size_t end = value_end;
  while (end < text.size() && (is_digit(text[end]) || text[end] == '.')) ++end;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (!char_at_is_digit(text, exponent)) {
      raise_error(s, ErrorCode::malformed_equation);
      return 0.0;
    }
    while (char_at_is_digit(text, exponent)) ++exponent;
    end = exponent;
  }
  assert(end > position);
  position = end - 1;
  return value;
}

ScannedName scan_name(Session& s, std::string_view text, size_t& position) {
  ScannedName scanned;
  scanned.name = extract_name(s, text.substr(position));
  if (s.failed()) return scanned;
  // The whole typed name is consumed even when only 21 characters count.
  while (position < text.size() && !is_name_terminator(text[position])) ++position;
  while (position < text.size() && is_white_space(static_cast<unsigned char>(text[position]))) ++position;
  scanned.bracket_follows = position < text.size() && is_opening_bracket(text[position]);
  return scanned;
}

void reference_array(Session& s, CompileState& state, std::string_view name) {
  ArrayRecord* array = find_special_variable(s, name);
  if (array == nullptr) {
    array = s.variables.find_array(name);
    if (array == nullptr) array = s.variables.insert_array(s, std::string(name), 1, {});
    if (s.failed() || array == nullptr) return;
  }
  state.operands.push_back(array);
}

void translate_token(Session& s, CompileState& state) {
  char c = state.text[state.position];
  switch (c) {
    case '(': case '[': case '{':
      ++state.depth;
      state.codes.push_back(op_open);
      return;
    case ')': case ']': case '}':
      translate_close(s, state);
      return;
    case '*': state.codes.push_back(op_multiply); return;
    case '+': state.codes.push_back(op_add); return;
    case '-': state.codes.push_back(op_subtract); return;
    // A double quote where a token may begin divides: its own value is the
    // code of the division.
    case '/': case '"': state.codes.push_back(op_divide); return;
    case '^': state.codes.push_back(op_power); return;
    case ',': translate_comma(s, state); return;
    case '=': translate_equals(s, state); return;
    default: break;
  }
  if (is_digit(c) || c == '.') {
    double value = scan_number(s, state.text, state.position);
    if (s.failed()) return;
    append_literal(s, state, value);
    state.codes.push_back(op_operand);
    return;
  }
  translate_name(s, state);
}

}  // namespace gridwork
