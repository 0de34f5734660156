#pragma once
// The five settings of the numerical methods, single-element arrays that
// exist for the whole run and are not in the variable list.
#include <string>
#include <string_view>
#include <vector>

#include "storage/array_record.h"

namespace gridwork {

struct SpecialVariables {
  ArrayPtr der_delta;       // "_der_delta": step of the central differences
  ArrayPtr fund_der_delta;  // "_fund_der_delta": step of the forward differences
  ArrayPtr tolerance;       // "_tolerance": convergence bound
  ArrayPtr max_iterations;  // "_max_iterations": limit on passes or iterations
  ArrayPtr out_iterations;  // "_out_iterations": iteration lines when not 0
};

struct Session;

// Makes the five variables with their defaults; the tolerance follows the
// print precision in effect at start-up.
void make_special_variables(Session& s, int print_precision);
// The special variable of that name in any letter case, or nullptr.
ArrayRecord* find_special_variable(Session& s, std::string_view name);
// The five names, in lower case.
std::vector<std::string> special_variable_names(Session& s);
// The current value of a special variable.
double special_value(Session& s, ArrayRecord& variable);

}  // namespace gridwork
