// Derivatives by finite differences: of an expression, by evaluating it at
// points around the variable's value, and of a list of equally spaced
// values. The variable is given back its value after every evaluation run,
// whether it ended well or not. A step of 0 divides by zero, which the
// traps report; nothing here prevents it.
#include "eval/methods/derivatives.h"

#include <algorithm>
#include <vector>

#include "compiler/opcodes.h"
#include "core/error.h"
#include "eval/block_loop.h"
#include "eval/evaluator.h"
#include "eval/special_functions.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "session.h"
#include "storage/element_storage.h"
#include "storage/special_variables.h"

namespace gridwork {

double central_differences(Session& s, const uint8_t* code, ArrayRecord& variable, double step,
                           const OperandList& operands, size_t first, uint8_t function_code) {
  const double x0 = read_first_element(s, variable);
  if (s.failed()) return 0.0;
  // f at x0 is evaluated for the first difference too, which does not use
  // it: an expression that fails there fails both.
  const double f0 = evaluate_at(s, variable, x0, code, operands, first);
  double fp = 0.0, fm = 0.0;
  if (!s.failed()) fp = evaluate_at(s, variable, x0 + step, code, operands, first);
  if (!s.failed()) fm = evaluate_at(s, variable, x0 - step, code, operands, first);
  restore_first_element(s, variable, x0);
  if (s.failed()) return 0.0;
  if (function_code == fn_derivative_1) return ((fp - fm) / 2) / step;
  return ((fp - 2 * f0) + fm) / step / step;
}

ArrayRecord* fundamental_derivative(Session& s, const uint8_t* code, ArrayRecord& order,
                                    ArrayRecord& variable, const OperandList& operands,
                                    size_t first) {
  const double n = read_first_element(s, order);
  if (s.failed()) return nullptr;
  if (n != 0.0 && n != 1.0 && n != 2.0) {
    raise_error(s, ErrorCode::cannot_calculate_derivative, "[%G]", n);
    return nullptr;
  }
  const double delta = special_value(s, *s.specials.fund_der_delta);
  if (s.failed()) return nullptr;
  const double x0 = read_first_element(s, variable);
  if (s.failed()) return nullptr;

  double value = evaluate_at(s, variable, x0, code, operands, first);
  if (!s.failed() && n != 0.0) {
    const double f0 = value;
    const double f1 = evaluate_at(s, variable, x0 + delta, code, operands, first);
    if (!s.failed()) {
      const double r1 = (f1 - f0) / delta;
      value = r1;
      if (n == 2.0) {
        const double f2 = evaluate_at(s, variable, 2 * delta + x0, code, operands, first);
        if (!s.failed()) value = ((f2 - f1) / delta - r1) / delta;
      }
    }
  }
  restore_first_element(s, variable, x0);
  if (s.failed()) return nullptr;
  return single_result(s, value);
}

void derive_list(Session& s) {
  ArrayRecord* list = pop_operand(s);
  if (s.failed()) return;
  const double h = pop_single_value(s);
  if (s.failed()) return;
  const uint32_t m = list->element_count;
  if (m < 3) {
    raise_error(s, ErrorCode::list_too_short);
    return;
  }
  ArrayRecord* result = make_work_matrix_like(s, *list);
  if (s.failed()) return;
  ElementHandle y = open_elements(s, *list, AccessMode::read);
  if (!y.ok()) return;
  ElementHandle r = open_elements(s, *result, AccessMode::write);
  if (!r.ok()) return;

  // The inner elements first, a block at a time; each block of results
  // needs the values one place to either side of it. After a short read,
  // the results whose neighbours both came are made before it fails.
  const uint32_t block = std::min(m - 2, block_elements);
  std::vector<double> window(block + 2), derived(block);
  WorkMeter meter(s, "derive_list", m);
  const bool walked = for_each_block(meter, 1, m - 1, [&](uint32_t p, uint32_t count) {
    const uint32_t read = y.read_some(p - 1, window.data(), count + 2);
    const uint32_t made = read < 2 ? 0 : read - 2;
    for (uint32_t i = 0; i < made; ++i) derived[i] = ((window[i + 2] - window[i]) / 2) / h;
    if (!r.write(p, derived.data(), made)) return false;
    if (made < count) {
      y.fail(AccessMode::read);
      return false;
    }
    return true;
  });
  if (!walked) return;
  double head[3], tail[3];
  if (!y.read(0, head, 3) || !y.read(m - 3, tail, 3)) return;
  if (!write_element(r, 0, ((2 * head[1] - 1.5 * head[0]) - 0.5 * head[2]) / h)) return;
  if (!write_element(r, m - 1, ((1.5 * tail[2] - 2 * tail[1]) + 0.5 * tail[0]) / h)) return;
  if (!r.close() || !y.close()) return;
  push_operand(s, result);
}

}  // namespace gridwork
