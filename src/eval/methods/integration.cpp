// Integration: adaptive Simpson's rule over an expression, driven by a
// stack of the intervals still to be refined, and the composite Simpson's
// rule over a list of equally spaced values.
#include "eval/methods/integration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/error.h"
#include "core/never.h"
#include "eval/evaluator.h"
#include "eval/methods/method_body.h"
#include "eval/special_functions.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "session.h"
#include "storage/element_storage.h"
#include "storage/special_variables.h"

namespace gridwork {

namespace {

// An interval waiting to be refined, with the values already known on it.
struct PendingInterval {
  double a;    // left end
  double fa;   // f(a)
  double fm;   // f(a + h)
  double fb;   // f(a + 2h)
  double h;    // half the width
  double tol;  // the share of the tolerance allotted to the interval
  double S;    // Simpson's estimate over the interval
};

// Elements of a list read at their positions, a block at a time, for a
// walk that mostly goes forward.
class ListReader {
 public:
  ListReader(ElementHandle& file, WorkMeter& meter)
      : file_(file), meter_(meter), block_(std::min(file.record().element_count, block_elements)) {}

  // 0 after a failed read or an interrupt, with the error raised. Of a
  // short read, the elements that came serve as they are asked for; the
  // first one asked for past them raises the read error.
  double operator()(uint32_t p) {
    if (p < first_ || p >= first_ + loaded_) {
      if (!meter_.check_point(p)) return 0.0;
      const uint32_t n = file_.record().element_count;
      first_ = p;
      loaded_ = file_.read_some(p, block_.data(), std::min(block_elements, n - p));
      if (loaded_ == 0) {
        file_.fail(AccessMode::read);
        return 0.0;
      }
    }
    return block_[p - first_];
  }

 private:
  ElementHandle& file_;
  WorkMeter& meter_;
  std::vector<double> block_;
  uint32_t first_ = 0;   // position of block_[0]
  uint32_t loaded_ = 0;  // elements held
};

}  // namespace

ArrayRecord* integ_a_simpson(Session& s, ArrayRecord& variable, const uint8_t* code,
                             const OperandList& operands, size_t& cursor) {
  const double low = next_argument_value(s, code, operands, cursor);
  double high = 0.0;
  if (!s.failed()) high = next_argument_value(s, code, operands, cursor);
  if (s.failed()) {
    if (s.error.code == ErrorCode::root_syntax) raise_error(s, ErrorCode::integral_syntax);
    return nullptr;
  }
  const size_t first = cursor;
  const double x0 = read_first_element(s, variable);
  if (s.failed()) return nullptr;
  const double tolerance = special_value(s, *s.specials.tolerance);
  const double max_passes = special_value(s, *s.specials.max_iterations);
  if (s.failed()) return nullptr;

  ProgressLine progress("integ_a_simpson evaluation", 0);
  uint64_t evaluations = 0;
  MethodBody body(s, variable, code, operands, first);
  auto f = [&](double v) {
    progress.reach(++evaluations);
    return body.at(v);
  };
  const double h = (high - low) / 2;
  const double m = low + h;
  const double fl = f(low);
  double fh = 0.0, fm = 0.0;
  if (!s.failed()) fh = f(high);
  if (!s.failed()) fm = f(m);

  double passes = 0, total = 0;
  if (!s.failed()) {
    std::vector<PendingInterval> stack;
    stack.push_back({low, fl, fm, fh, h, tolerance, ((4 * fm + fl) + fh) * h / 3});
    do {
      passes = passes + 1;
      // A pass begins only while an interval waits.
      if (NEVER(stack.empty())) {
        raise_error(s, ErrorCode::integration_stack_underflow);
        break;
      }
      const PendingInterval iv = stack.back();
      stack.pop_back();
      const double h2 = iv.h / 2;
      const double q1 = iv.a + h2;
      const double q3 = 3 * h2 + iv.a;
      const double mid = iv.a + iv.h;
      const double f1 = f(q1);
      if (s.failed()) break;
      const double f3 = f(q3);
      if (s.failed()) break;
      const double SL = ((4 * f1 + iv.fa) + iv.fm) * h2 / 3;
      const double SR = ((4 * f3 + iv.fm) + iv.fb) * h2 / 3;
      const double S2 = SL + SR;
      if (std::fabs(S2 - iv.S) <= iv.tol) {
        total = (total + S2) + (S2 - iv.S) / 15;
      } else {
        const double tol = iv.tol / 2;
        stack.push_back({iv.a, iv.fa, f1, iv.fm, h2, tol, SL});
        // The right half goes on top, so it is refined first.
        stack.push_back({mid, iv.fm, f3, iv.fb, h2, tol, SR});
      }
    } while (!stack.empty() && passes < max_passes && !s.failed());
  }

  restore_first_element(s, variable, x0);
  if (s.failed()) return nullptr;
  // The bound is on the passes made, whatever they achieved: a run that
  // empties the stack on its last allowed pass still counts as too long.
  if (passes >= max_passes) {
    raise_error(s, ErrorCode::iteration_limit);
    return nullptr;
  }
  return single_result(s, total);
}

void integ_list(Session& s) {
  ArrayRecord* list = pop_operand(s);
  if (s.failed()) return;
  const double h = pop_single_value(s);
  if (s.failed()) return;
  const uint32_t n = list->element_count;
  if (n < 3) {
    raise_error(s, ErrorCode::list_too_short);
    return;
  }
  ArrayRecord* result = make_single_work_matrix(s);
  if (s.failed()) return;
  ElementHandle file = open_elements(s, *list, AccessMode::read);
  if (!file.ok()) return;
  WorkMeter meter(s, "integ_list", n);
  ListReader y(file, meter);

  double R = 0.0;
  uint32_t d = 0;
  // An odd number of intervals: the three-eighths rule on the first three.
  const bool odd = (n - 1) % 2 == 1;
  if (odd) {
    const double y0 = y(0), y1 = y(1), y2 = y(2), y3 = y(3);
    R = (((y0 + 3 * y1) + 3 * y2) + y3) * (3 * h / 8);
    d = 3;
  }
  if (!odd || n != 4) {
    const double yd = y(d), yd1 = y(d + 1), ylast = y(n - 1);
    R = ((4 * yd1 + yd) + ylast) * (h / 3) + R;
    for (uint32_t i = d + 2; i + 3 <= n && !s.failed(); i += 2) {
      const double yi = y(i), yi1 = y(i + 1);
      R = (2 * yi + 4 * yi1) * (h / 3) + R;
    }
  }
  if (s.failed() || !file.close()) return;
  write_first_element(s, *result, R);
  if (s.failed()) return;
  push_operand(s, result);
}

}  // namespace gridwork
