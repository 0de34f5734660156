// The element-wise function library. Each element goes to its formula on
// its own, in storage order, a block at a time; the formulas are written in
// the order in which their parts are computed, since that order decides
// which report comes first and where a division traps. The checked
// wrappers give the substitute values; a division by zero or an invalid
// result inside a formula itself (cotan at 0, log_b to base 1) is left to
// the traps.
#include "eval/element_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "compiler/opcodes.h"
#include "core/error.h"
#include "eval/evaluator.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "numerics/checked_math.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

// The arguments of one call, taken off the operand stack: the array whose
// elements are transformed and the single value of a two-argument function.
struct Arguments {
  ArrayRecord* source = nullptr;  // the result takes its shape; none after an error
  double second = 0.0;            // arctan4's first argument, log_b's base, mod's divisor
};

Arguments pop_arguments(Session& s, uint8_t code) {
  Arguments taken;
  if (code != fn_arctan4 && code != fn_log_b && code != fn_mod) {
    taken.source = pop_operand(s);
    return taken;
  }
  ArrayRecord* second = pop_operand(s);
  if (s.failed()) return taken;
  ArrayRecord* first = pop_operand(s);
  if (s.failed()) return taken;
  ArrayRecord* value = first;
  ArrayRecord* source = second;
  if (code == fn_arctan4) {
    if (first->element_count != 1 || second->element_count != 1) {
      raise_error(s, ErrorCode::multi_element_arctan4);
      return taken;
    }
  } else if (code == fn_log_b) {
    if (first->element_count > 1) {
      raise_error(s, ErrorCode::array_as_log_base);
      return taken;
    }
  } else {
    if (second->element_count > 1) {
      raise_error(s, ErrorCode::array_as_modulo_divisor);
      return taken;
    }
    value = second;
    source = first;
  }
  taken.second = read_first_element(s, *value);
  if (s.failed()) return taken;
  taken.source = source;
  return taken;
}

// result[p] = formula(source[p]) for every p, a block at a time; when both
// arrays are held in memory their elements are worked on where they are.
// The elements before a short read's end are computed, with their domain
// reports, and written before it fails the pass.
template <class Formula>
bool transform(Session& s, ElementFile& source, ElementFile& result, Formula formula) {
  ArrayRecord& out = result.record();
  const uint32_t n = out.element_count;
  if (!source.record().on_file() && !out.on_file()) {
    const double* in = source.record().elements.data();
    double* to = out.elements.data();
    for (uint32_t p = 0; p < n; ++p) to[p] = formula(in[p]);
    return true;
  }
  const uint32_t block = std::min(n, block_elements);
  std::vector<double> in(block), to(block);
  WorkMeter meter(s, "function", n);
  for (uint32_t position = 0; position < n;) {
    if (!meter.check_point(position)) return false;
    const uint32_t count = std::min(block_elements, n - position);
    const uint32_t read = source.read_some(position, in.data(), count);
    for (uint32_t i = 0; i < read; ++i) to[i] = formula(in[i]);
    if (!result.write(position, to.data(), read)) return false;
    if (read < count) {
      source.fail(AccessMode::read);
      return false;
    }
    position += count;
  }
  return true;
}

// False when the code is none of the library's functions.
bool apply_formula(Session& s, uint8_t code, double v, ElementFile& in, ElementFile& out) {
  switch (code) {
    case fn_abs: return transform(s, in, out, [](double x) { return std::fabs(x); });
    case fn_arccos: return transform(s, in, out, [&s](double x) { return checked_acos(s, x); });
    case fn_arcsin: return transform(s, in, out, [&s](double x) { return checked_asin(s, x); });
    case fn_arctan: return transform(s, in, out, [](double x) { return std::atan(x); });
    // The angle of the point (v, x).
    case fn_arctan4:
      return transform(s, in, out, [&s, v](double x) { return checked_atan2(s, x, v); });
    case fn_log_b:
      return transform(s, in, out, [&s, v](double x) {
        const double of_x = checked_log(s, x);
        const double of_base = checked_log(s, v);
        return of_x / of_base;
      });
    case fn_ceil: return transform(s, in, out, [](double x) { return std::ceil(x); });
    case fn_cos: return transform(s, in, out, [&s](double x) { return checked_cos(s, x); });
    // cot²x: the cotangent, then divided by the tangent.
    case fn_cosec:
      return transform(s, in, out, [&s](double x) {
        const double c = checked_cos(s, x);
        const double cotangent = c / checked_sin(s, x);
        const double t = checked_tan(s, x);
        return cotangent / t;
      });
    case fn_cotan:
      return transform(s, in, out, [&s](double x) {
        const double c = checked_cos(s, x);
        return c / checked_sin(s, x);
      });
    case fn_exp: return transform(s, in, out, [&s](double x) { return checked_exp(s, x); });
    case fn_floor: return transform(s, in, out, [](double x) { return std::floor(x); });
    case fn_hypcos: return transform(s, in, out, [&s](double x) { return checked_cosh(s, x); });
    case fn_hypsin: return transform(s, in, out, [&s](double x) { return checked_sinh(s, x); });
    case fn_hyptan: return transform(s, in, out, [](double x) { return std::tanh(x); });
    case fn_log: return transform(s, in, out, [&s](double x) { return checked_log10(s, x); });
    // The remainder keeps the sign of x; a divisor of 0 gives 0.
    case fn_mod:
      return transform(s, in, out,
                       [v](double x) { return v == 0.0 ? 0.0 : x - v * std::trunc(x / v); });
    case fn_ln: return transform(s, in, out, [&s](double x) { return checked_log(s, x); });
    // tan²x: the tangent divided by the cotangent, the cotangent first.
    case fn_sec:
      return transform(s, in, out, [&s](double x) {
        const double c = checked_cos(s, x);
        const double cotangent = c / checked_sin(s, x);
        const double t = checked_tan(s, x);
        return t / cotangent;
      });
    case fn_sin: return transform(s, in, out, [&s](double x) { return checked_sin(s, x); });
    case fn_sqrt: return transform(s, in, out, [&s](double x) { return checked_sqrt(s, x); });
    case fn_tan: return transform(s, in, out, [&s](double x) { return checked_tan(s, x); });
    default: raise_error(s, ErrorCode::malformed_equation); return false;
  }
}

}  // namespace

void apply_element_function(Session& s) {
  const uint8_t code = top_operator(s);
  Arguments arguments = pop_arguments(s, code);
  if (s.failed()) return;
  ArrayRecord* result = make_work_matrix_like(s, *arguments.source);
  if (s.failed()) return;
  ElementFile in = open_element_file(s, *arguments.source, AccessMode::read);
  if (!in.ok()) return;
  ElementFile out = open_element_file(s, *result, AccessMode::write);
  if (!out.ok()) return;
  if (!apply_formula(s, code, arguments.second, in, out)) return;
  if (!out.close() || !in.close()) return;
  pop_operator(s);
  if (s.failed()) return;
  push_operand(s, result);
}

}  // namespace gridwork
