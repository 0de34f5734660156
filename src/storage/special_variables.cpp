/*
 * Builds five one-element records in the session, finds them by name and reads their values
 * through the element layer. One list of pointers to the session's slots drives both the lookup
 * and the listing of names, and both skip a slot that holds no record yet.
 */
#include "storage/special_variables.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/text.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

constexpr double der_delta_default = 0.001;
// One unit in the last place above the double nearest 1.5e-5.
constexpr double fund_der_delta_default = std::bit_cast<double>(uint64_t{0x3EEF75104D551D6A});
constexpr double tolerance_floor = 1e-12;
constexpr double max_iterations_default = 100.0;
constexpr double out_iterations_default = 0.0;

// A variable missing from this list is neither found nor listed, even when it has been made.
std::array<ArrayPtr*, 5> all_of(Session& s) {
  return {&s.specials.der_delta, &s.specials.fund_der_delta, &s.specials.tolerance,
          &s.specials.max_iterations, &s.specials.out_iterations};
}

}  // namespace

void make_special_variables(Session& s, int print_precision) {
  s.specials.der_delta = make_value_record("_der_delta", der_delta_default);
  s.specials.fund_der_delta = make_value_record("_fund_der_delta", fund_der_delta_default);
  // The bound follows the print precision at start-up, but never below 1e-12,
  // which is what the default precision gives.
  double tolerance = std::pow(0.1, print_precision + 1);
  // A print precision of 5 gives about 1e-6; one of 14 would give about 1e-15 and is raised to
  // 1e-12.
  if (tolerance < tolerance_floor) tolerance = tolerance_floor;
  s.specials.tolerance = make_value_record("_tolerance", tolerance);
  s.specials.max_iterations = make_value_record("_max_iterations", max_iterations_default);
  s.specials.out_iterations = make_value_record("_out_iterations", out_iterations_default);
}

ArrayRecord* find_special_variable(Session& s, std::string_view name) {
  // The empty test must come first, since front() needs a character. Names without the underscore
  // are turned away before the copy below is made.
  if (name.empty() || name.front() != '_') return nullptr;
  std::string lowered(name);
  lower_case(lowered);
  for (ArrayPtr* variable : all_of(s)) {
    // The records carry lower-case names, so lowering the sought name alone makes the comparison
    // ignore case.
    if (*variable && *(*variable)->name == lowered) return variable->get();
  }
  return nullptr;
}

std::vector<std::string> special_variable_names(Session& s) {
  std::vector<std::string> names;
  for (ArrayPtr* variable : all_of(s)) {
    if (*variable) names.push_back(*(*variable)->name);
  }
  return names;
}

double special_value(Session& s, ArrayRecord& variable) { return read_first_element(s, variable); }

}  // namespace gridwork
