#pragma once
// The run-wide error: a code and a detail text. A routine that finds a fault
// raises it and returns a neutral value; every caller checks after each step
// that can fail; the main loop reports and clears it. Nothing unwinds.
#include <cstdint>
#include <string>

namespace gridwork {

struct Session;

// The codes of the message table, in its order; the report prints the number
// of a code outside it.
enum class ErrorCode : int16_t {
  none = 0,
  adjacent_operators = 1,
  multi_element_arctan4 = 2,
  equals_in_column_add = 3,
  assignment_in_print = 4,
  divide_by_zero = 5,
  constant_as_variable = 6,
  too_many_structure_ends = 7,  // never raised
  cannot_create_array = 8,
  cannot_calculate_derivative = 9,
  dimension_outside_array = 10,
  different_dimension_counts = 11,
  multi_element_denominator = 12,
  different_dimension_sizes = 13,
  too_many_dimensions = 14,
  cannot_calculate_arrays = 15,
  too_much_data = 16,
  not_enough_data = 17,
  malformed_equation = 18,
  too_many_equal_signs = 19,
  overflow_file_fault = 20,
  invalid_function_usage = 21,
  same_sign_at_both_ends = 22,
  cannot_open_history_file = 23,  // never raised: one that will not open is an overflow_file_fault
  subscript_not_single_value = 24,
  integration_stack_underflow = 25,
  iteration_limit = 26,
  invalid_last_character = 27,
  array_as_log_base = 28,
  unused = 29,  // an empty text that keeps the numbering
  line_too_long = 30,
  misplaced_closing = 31,
  misplaced_opening = 32,
  no_variable_before_equals = 33,
  array_as_modulo_divisor = 34,
  operand_stack_overflow = 35,
  operand_stack_underflow = 36,
  operator_stack_overflow = 37,
  operator_stack_underflow = 38,
  array_in_exponent = 39,
  list_too_short = 40,
  array_in_special_function = 41,
  special_function_misplaced = 42,
  step_not_single_value = 43,
  derivative_syntax = 44,
  fundamental_derivative_syntax = 45,
  integral_syntax = 46,
  root_syntax = 47,
  unbalanced_brackets = 48,
  illegal_variable_name = 49,
  interrupted = 50,  // a Ctrl-C at a terminal stopped the work
};

struct ErrorState {
  // The detail's room is taken once, so that raising an error never
  // allocates: errors are raised when memory has run out, and from the
  // destructors of element handles.
  ErrorState();

  ErrorCode code = ErrorCode::none;
  std::string detail;  // printed right after the table text; at most 511 bytes
};

// Sets the code and formats the detail (printf style; none leaves it empty).
// The detail is cut to 511 bytes, the size of the detail buffer.
void raise_error(Session& s, ErrorCode code, const char* detail_format = nullptr, ...)
    __attribute__((format(printf, 3, 4)));

// No error set, and an empty detail that keeps its room.
void clear_error(Session& s);

// Memory ran out for the unit of work in hand: error 20 with the detail of
// an intermediate result that cannot be made, unless an error is set already.
inline constexpr ErrorCode out_of_memory_error = ErrorCode::overflow_file_fault;
inline constexpr const char* out_of_memory_detail =
    "--INTERNAL WORK MATRIX-- can not be made: out of memory";
void raise_out_of_memory(Session& s);

// Message text of a code of the table; nullptr for none and outside it.
const char* error_text(ErrorCode code);

}  // namespace gridwork
