#include "eval/create_or_redimension.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/limits.h"
#include "eval/evaluator.h"
#include "session.h"

namespace gridwork {

namespace {

// The size a value asks for, as the largest integer not above it. A value
// that no 32-bit size can hold becomes a size past every limit, and a
// negative one its 32-bit two's complement, so that the record maker refuses
// the shape instead of the conversion trapping or wrapping.
uint32_t size_from_value(double value) {
  constexpr uint32_t unholdable = std::numeric_limits<uint32_t>::max();
  if (std::isnan(value)) return unholdable;
  double whole = std::floor(value);
  if (whole >= 0.0) {
    return whole <= unholdable ? static_cast<uint32_t>(whole) : unholdable;
  }
  if (whole < std::numeric_limits<int32_t>::min()) return unholdable;
  return static_cast<uint32_t>(static_cast<int64_t>(whole));
}

}  // namespace

ArrayRecord* create_or_redimension(Session& s, const std::string& name, uint16_t dimension_count) {
  if (dimension_count > max_dimensions) {
    raise_error(s, ErrorCode::too_many_dimensions);
    return nullptr;
  }
  std::vector<uint32_t> sizes(dimension_count);
  // A size is read where it stands on the stack, as a subscript is.
  for (size_t i = dimension_count; i > 0; --i) {
    const StackOperand value = pop_stack_operand(s);
    if (s.failed()) return nullptr;
    if (value.element_count() != 1) {
      raise_error(s, ErrorCode::subscript_not_single_value);
      return nullptr;
    }
    const double size = first_element(s, value);
    if (s.failed()) return nullptr;
    sizes[i - 1] = std::max(size_from_value(size), uint32_t{1});
  }

  ArrayRecord* existing = s.variables.find_array(name);
  if (existing == nullptr) return s.variables.insert_array(s, name, dimension_count, std::move(sizes));

  // The new shape is made in full before the old one goes, so that a
  // failure leaves the array as it was.
  ArrayPtr reshaped = make_array_record(s, name, dimension_count, std::move(sizes));
  if (s.failed()) return nullptr;
  s.variables.reshape_array(*existing, *reshaped);
  return existing;
}

}  // namespace gridwork
