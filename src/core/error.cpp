/*
 * Holds the session's single current error and turns error codes into message text. Raising
 * overwrites the code and detail in s.error, and clearing resets both, so a later raise replaces
 * an earlier one unless the caller checks first, as raise_out_of_memory does. The fixed message of
 * a code is not stored with the error: error_text looks it up by position in a constant table,
 * whose order is proved at compile time. The detail lives in a string whose room is reserved at
 * construction and reused from then on.
 */
#include "core/error.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "core/limits.h"
#include "session.h"

namespace gridwork {

namespace {

// A row of the message table. The lookup goes by position and does not read the code, which is
// there so that the compiler can check the order.
struct ErrorEntry {
  ErrorCode code;    // the code the entry stands at; checked below
  const char* text;  // printed as it is; a trailing blank leads into the detail
};

// One entry for each code from 1 on, in code order.
constexpr ErrorEntry error_table[] = {
    {ErrorCode::adjacent_operators, "Adjacent operators not allowed"},
    {ErrorCode::multi_element_arctan4, "Multi-element arrays not allowed in arctan_4 function"},
    {ErrorCode::equals_in_column_add, "= not valid while adding a column of values"},
    {ErrorCode::assignment_in_print, "Assignment not valid in print: command"},
    {ErrorCode::divide_by_zero, "Attempted divide by 0"},
    {ErrorCode::constant_as_variable, "Constant used as a variable"},
    {ErrorCode::too_many_structure_ends, "Attempt to end too many command structures"},
    {ErrorCode::cannot_create_array, "Can not create array "},
    {ErrorCode::cannot_calculate_derivative, "Can not calculate derivative #"},
    {ErrorCode::dimension_outside_array, "Dimension is outside of array "},
    {ErrorCode::different_dimension_counts, "Arrays have different number of dimensions"},
    {ErrorCode::multi_element_denominator, "Multi-element denominator in division"},
    {ErrorCode::different_dimension_sizes, "Arrays have different dimensions"},
    {ErrorCode::too_many_dimensions, "Maximum permitted number of dimensions exceeded"},
    {ErrorCode::cannot_calculate_arrays, "Can not calculate arrays "},
    {ErrorCode::too_much_data, "Too much data for array "},
    {ErrorCode::not_enough_data, "Not enough data for array "},
    {ErrorCode::malformed_equation, "Improperly formatted equation"},
    {ErrorCode::too_many_equal_signs, "Too many equal signs"},
    {ErrorCode::overflow_file_fault, "Memory overflow file for "},
    {ErrorCode::invalid_function_usage, "Invalid usage of function or invalid function name"},
    {ErrorCode::same_sign_at_both_ends, "Function has same sign at high and low values"},
    {ErrorCode::cannot_open_history_file, "Can not open history file "},
    {ErrorCode::subscript_not_single_value, "Subscript not a single value"},
    {ErrorCode::integration_stack_underflow, "Integration stack underflow"},
    {ErrorCode::iteration_limit, "Iteration count error"},
    {ErrorCode::invalid_last_character, "Last active character in line is invalid: "},
    {ErrorCode::array_as_log_base, "Array can not be the base for a logarithm"},
    {ErrorCode::unused, ""},
    {ErrorCode::line_too_long, "Maximum line legth exceeded"},
    {ErrorCode::misplaced_closing, "Misplaced , ) ] or }"},
    {ErrorCode::misplaced_opening, "Misplaced ( [ { or ,"},
    {ErrorCode::no_variable_before_equals, "Variable name must be entered to left of ="},
    {ErrorCode::array_as_modulo_divisor, "Array can not be the divisor in modulo division"},
    {ErrorCode::operand_stack_overflow, "Calculator operand stack overflow"},
    {ErrorCode::operand_stack_underflow, "Calculator operand stack underflow"},
    {ErrorCode::operator_stack_overflow, "Calculator operator stack overflow"},
    {ErrorCode::operator_stack_underflow, "Calculator operator stack underflow"},
    {ErrorCode::array_in_exponent, "Multi-element array included in exponent calculation"},
    {ErrorCode::list_too_short, "List must contain 3 or more elements for calculations"},
    {ErrorCode::array_in_special_function, "Multi-element array included in special function"},
    {ErrorCode::special_function_misplaced, "Special restricted functions not allowed here"},
    {ErrorCode::step_not_single_value, "Step must be a single value"},
    {ErrorCode::derivative_syntax, "Syntax error in derivative function"},
    {ErrorCode::fundamental_derivative_syntax, "Syntax error in fundamental derivative"},
    {ErrorCode::integral_syntax, "Syntax error in integral function"},
    {ErrorCode::root_syntax, "Syntax error in root function"},
    {ErrorCode::unbalanced_brackets, "Unbalanced (), [], or {}"},
    {ErrorCode::illegal_variable_name, "Illegal variable name "},
    {ErrorCode::interrupted, "Interrupted"},
};

// The table ends with the last code, and every entry stands at its code.
static_assert(std::size(error_table) == static_cast<size_t>(ErrorCode::interrupted));
constexpr bool entries_in_code_order() {
  for (size_t i = 0; i < std::size(error_table); ++i) {
    // Row 0 must hold code 1, row 1 code 2 and so on. The size check alone would let two swapped
    // rows through, and each of those codes would then print the other's message.
    if (static_cast<size_t>(error_table[i].code) != i + 1) return false;
  }
  return true;
}
static_assert(entries_in_code_order());

}  // namespace

// Room for the longest detail that raise_error can format, so that its final assignment fits
// without growing the string.
ErrorState::ErrorState() { detail.reserve(detail_capacity); }

void raise_error(Session& s, ErrorCode code, const char* detail_format, ...) {
  s.error.code = code;
  // Emptied before the format is looked at, so a raise without a detail does not keep the previous
  // one. For the same reason no argument may point into the current detail: it would be read after
  // the clearing.
  s.error.detail.clear();
  if (detail_format == nullptr) return;
  // On the stack, with one byte more for the NUL: vsnprintf writes at most 511 characters and ends
  // them, so a detail of 600 keeps its first 511.
  char buffer[detail_capacity + 1];
  va_list arguments;
  va_start(arguments, detail_format);
  std::vsnprintf(buffer, sizeof buffer, detail_format, arguments);
  va_end(arguments);
  s.error.detail = buffer;
}

void clear_error(Session& s) {
  s.error.code = ErrorCode::none;
  s.error.detail.clear();
}

void raise_out_of_memory(Session& s) {
  // An error already set stays, since it tells more about the first fault than the shortage that
  // followed. The text goes through "%s" so that it is never read as a format.
  if (!s.failed()) raise_error(s, out_of_memory_error, "%s", out_of_memory_detail);
}

const char* error_text(ErrorCode code) {
  const auto number = static_cast<int>(code);
  // Codes start at 1 and rows at 0: divide_by_zero, 5, reads row 4. With 50 rows, 0, negative
  // numbers and 51 give nullptr, while code 29 gives an empty string, which callers must tell
  // apart from nullptr.
  if (number < 1 || number > static_cast<int>(std::size(error_table))) return nullptr;
  return error_table[number - 1].text;
}

}  // namespace gridwork
