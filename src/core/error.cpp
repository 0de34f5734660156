#include "core/error.h"

#include <cstdarg>
#include <cstdio>

#include "core/limits.h"
#include "session.h"

namespace gridwork {

namespace {

// Indexed by code; the texts with a trailing blank are written to be
// followed by a detail.
constexpr const char* error_table[] = {
    nullptr,
    "Adjacent operators not allowed",
    "Multi-element arrays not allowed in arctan_4 function",
    "= not valid while adding a column of values",
    "Assignment not valid in print: command",
    "Attempted divide by 0",
    "Constant used as a variable",
    "Attempt to end too many command structures",
    "Can not create array ",
    "Can not calculate derivative #",
    "Dimension is outside of array ",
    "Arrays have different number of dimensions",
    "Multi-element denominator in division",
    "Arrays have different dimensions",
    "Maximum permitted number of dimensions exceeded",
    "Can not calculate arrays ",
    "Too much data for array ",
    "Not enough data for array ",
    "Improperly formatted equation",
    "Too many equal signs",
    "Memory overflow file for ",
    "Invalid usage of function or invalid function name",
    "Function has same sign at high and low values",
    "Can not open history file ",
    "Subscript not a single value",
    "Integration stack underflow",
    "Iteration count error",
    "Last active character in line is invalid: ",
    "Array can not be the base for a logarithm",
    "",
    "Maximum line legth exceeded",
    "Misplaced , ) ] or }",
    "Misplaced ( [ { or ,",
    "Variable name must be entered to left of =",
    "Array can not be the divisor in modulo division",
    "Calculator operand stack overflow",
    "Calculator operand stack underflow",
    "Calculator operator stack overflow",
    "Calculator operator stack underflow",
    "Multi-element array included in exponent calculation",
    "List must contain 3 or more elements for calculations",
    "Multi-element array included in special function",
    "Special restricted functions not allowed here",
    "Step must be a single value",
    "Syntax error in derivative function",
    "Syntax error in fundamental derivative",
    "Syntax error in integral function",
    "Syntax error in root function",
    "Unbalanced (), [], or {}",
    "Illegal variable name ",
    "Interrupted",
};

constexpr int table_size = sizeof(error_table) / sizeof(error_table[0]);
static_assert(table_size == 51);


}  // namespace

void raise_error(Session& s, int code, const char* detail_format, ...) {
  s.error.code = static_cast<int16_t>(code);
  s.error.detail.clear();
  if (detail_format == nullptr) return;
  char buffer[detail_capacity + 1];
  va_list arguments;
  va_start(arguments, detail_format);
  std::vsnprintf(buffer, sizeof buffer, detail_format, arguments);
  va_end(arguments);
  s.error.detail = buffer;
}

const char* error_text(int code) {
  if (code < 1 || code >= table_size) return nullptr;
  return error_table[code];
}

}  // namespace gridwork
