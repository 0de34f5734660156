#pragma once
// The five settings of the numerical methods, single-element arrays that
// exist for the whole run and are not in the variable list.
#include <string_view>

#include "storage/array_record.h"

namespace gridwork {

struct SpecialVariables {
  ArrayPtr der_delta;       // "_der_delta": step of the central differences
  ArrayPtr fund_der_delta;  // "_fund_der_delta": step of the forward differences
  ArrayPtr tolerance;       // "_tolerance": convergence bound
  ArrayPtr max_iterations;  // "_max_iterations": limit on passes or iterations
  ArrayPtr out_iterations;  // "_out_iterations": iteration lines when not 0
};

struct DisplaySetting {
  int16_t width = -14;     // field width of an element, -20 to 20; negative: left-justified
  int16_t precision = 14;  // significant digits, 0 to 20
};

struct Session;

// Sets the print width and precision and makes the five variables with
// their defaults.
void make_special_variables(Session& s);
// The special variable of that name in any letter case, or nullptr.
ArrayRecord* find_special_variable(Session& s, std::string_view name);
// The current value of a special variable.
double special_value(Session& s, ArrayRecord& variable);

}  // namespace gridwork
