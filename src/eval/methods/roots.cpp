// The five root finders. Each reads its starting arguments, runs its
// iterations on the body with the variable holding the points it tries,
// gives the variable back its value and delivers the root. The updates are
// written in the order in which they are computed. A division by zero in a
// method's own arithmetic (a derivative of 0 in Newton's method, a spread
// of 0 in Muller's) is left to the traps.
#include "eval/methods/roots.h"

#include <cmath>

#include "compiler/opcodes.h"
#include "compiler/special_forms.h"
#include "core/error.h"
#include "eval/evaluator.h"
#include "eval/methods/method_body.h"
#include "eval/special_functions.h"
#include "eval/work_matrices.h"
#include "numerics/checked_math.h"
#include "output/element_format.h"
#include "platform/progress_line.h"
#include "session.h"
#include "storage/element_storage.h"
#include "storage/special_variables.h"

namespace gridwork {

namespace {

// The OperandList entries an evaluation of the piece at `code` consumes.
size_t operands_of_piece(const uint8_t* code) {
  size_t count = 0;
  for (; !ends_piece(*code); ++code)
    if (takes_operand(*code)) ++count;
  return count;
}

// One search: the body, the settings read when it starts, and the state
// that the iteration lines show.
struct Search {
  Session& s;
  ArrayRecord& variable;
  const uint8_t* body = nullptr;  // f's codes
  const OperandList& operands;
  size_t first = 0;             // f's first operand
  MethodBody values;            // f at the points of the search
  double tolerance = 0.0;       // _tolerance
  double max_iterations = 0.0;  // _max_iterations
  bool show = false;            // _out_iterations is not 0
  double counter = 1;           // number of the iteration under way
  double root = 0.0;            // the point found, once converged
  ProgressLine progress{"root search iteration", 0};

  double f(double v) {
    progress.reach(static_cast<uint64_t>(counter));
    return values.at(v);
  }

  bool may_iterate() const { return !s.failed() && counter <= max_iterations; }

  // The counter and labels go to the console alone; the values go
  // through the element printer and so into the history file too.
  void line(double point, double value) {
    if (!show) return;
    const char* name = variable.name ? variable.name->c_str() : "(null)";
    s.out.print_console("%2.0f  ", counter);
    s.out.print_console("%s = ", name);
    print_value(s, point);
    s.out.print_console("  F(%s) = ", name);
    print_value(s, value);
    s.out.write_console("\n");
  }

  bool found(double point) {
    root = point;
    return true;
  }
};

// Error 22 unless the values at the two ends have strictly opposite signs.
bool opposite_signs(Session& s, double at_low, double at_high) {
  if (at_low * at_high >= 0) {
    raise_error(s, ErrorCode::same_sign_at_both_ends);
    return false;
  }
  return true;
}

bool interval_halving(Search& search, double lo, double hi) {
  double flo = search.f(lo);
  double fhi = 0.0;
  if (!search.s.failed()) fhi = search.f(hi);
  if (search.s.failed() || !opposite_signs(search.s, flo, fhi)) return false;
  for (; search.may_iterate(); search.counter += 1) {
    const double mid = (lo + hi) / 2;
    const double fmid = search.f(mid);
    if (search.s.failed()) return false;
    search.line(mid, fmid);
    if (std::fabs(fmid) <= search.tolerance) return search.found(mid);
    if (fmid * flo > 0) {
      lo = mid;
      flo = fmid;
    } else {
      hi = mid;
    }
  }
  return false;
}

bool linear_interpolation(Search& search, double lo, double hi) {
  const double eps = 10 * search.tolerance;
  double flo = search.f(lo);
  double fhi = 0.0;
  if (!search.s.failed()) fhi = search.f(hi);
  if (search.s.failed() || !opposite_signs(search.s, flo, fhi)) return false;
  for (; search.may_iterate(); search.counter += 1) {
    const double xnew = hi - ((hi - lo) * fhi) / (fhi - flo);
    const double fnew = search.f(xnew);
    if (search.s.failed()) return false;
    const double gap = std::fabs(lo - hi) / 2;
    search.line(xnew, fnew);
    if (gap <= eps || std::fabs(fnew) <= search.tolerance) return search.found(xnew);
    if (fnew * flo < 0) {
      hi = xnew;
      fhi = fnew;
    } else {
      lo = xnew;
      flo = fnew;
    }
  }
  return false;
}

// False position that halves the value kept for the end that stays when
// two new points in a row fall on the same side of the root.
bool secant(Search& search, double x1, double x2) {
  const double eps = 10 * search.tolerance;
  double f1 = search.f(x1);
  double f2 = 0.0;
  if (!search.s.failed()) f2 = search.f(x2);
  if (search.s.failed() || !opposite_signs(search.s, f1, f2)) return false;
  double fprev = f1;
  for (; search.may_iterate(); search.counter += 1) {
    const double xnew = x2 - ((x2 - x1) * f2) / (f2 - f1);
    const double fnew = search.f(xnew);
    if (search.s.failed()) return false;
    const double gap = std::fabs(x1 - x2) / 2;
    search.line(xnew, fnew);
    if (gap <= eps || std::fabs(fnew) <= search.tolerance) return search.found(xnew);
    if (fnew * f1 < 0) {
      x2 = xnew;
      f2 = fnew;
      if (fnew * fprev > 0) f1 = f1 / 2;
    } else {
      x1 = xnew;
      f1 = fnew;
      if (fnew * fprev > 0) f2 = f2 / 2;
    }
    fprev = fnew;
  }
  return false;
}

// Muller's method: the quadratic through three points, expanded about the
// middle one. A negative discriminant is reported by the square root,
// which then gives 0, and the search goes on.
bool muller(Search& search, double c, double w) {
  Session& s = search.s;
  const double eps = 10 * search.tolerance;
  double p0 = c - w, p1 = c, p2 = c + w;
  double f0 = search.f(p0), f1 = 0.0, f2 = 0.0;
  if (!s.failed()) f1 = search.f(p1);
  if (!s.failed()) f2 = search.f(p2);
  if (s.failed()) return false;
  for (; search.may_iterate(); search.counter += 1) {
    const double h1 = p1 - p0;
    const double h2 = p2 - p1;
    const double r = h1 / h2;
    const double A = (f2 * r - (1 + r) * f1 + f0) / ((h1 + h2) * h1);
    const double B = ((f2 - f1) - A * h2 * h2) / h2;
    double root_term = checked_sqrt(s, B * B - 4 * A * f1);
    if (B < 0) root_term = -root_term;
    const double dx = -2 * f1 / (B + root_term);
    const double xnew = p1 + dx;
    const double fnew = search.f(xnew);
    if (s.failed()) return false;
    search.line(xnew, fnew);
    if (std::fabs(dx) <= eps || std::fabs(fnew) <= search.tolerance) return search.found(xnew);
    if (dx >= 0) {
      p0 = p1;
      f0 = f1;
      if (dx > h2) {
        p1 = p2;
        f1 = f2;
        p2 = xnew;
        f2 = fnew;
      } else {
        p1 = xnew;
        f1 = fnew;
      }
    } else {
      p2 = p1;
      f2 = f1;
      if (std::fabs(dx) > h1) {
        p1 = p0;
        f1 = f0;
        p0 = xnew;
        f0 = fnew;
      } else {
        p1 = xnew;
        f1 = fnew;
      }
    }
  }
  return false;
}

// Newton's method with the derivative's body at `derivative`, whose
// operands follow f's.
bool newton(Search& search, double guess, const uint8_t* derivative, bool& started) {
  Session& s = search.s;
  const size_t derivative_first = search.first + operands_of_piece(search.body);
  MethodBody derivative_values(s, search.variable, derivative, search.operands, derivative_first);
  double x = guess;
  double fx = search.f(x);
  if (s.failed()) return false;
  started = true;
  for (; search.may_iterate(); search.counter += 1) {
    const double dfx = derivative_values.at(x);
    if (s.failed()) return false;
    const double step = fx / dfx;
    x = x - step;
    fx = search.f(x);
    if (s.failed()) return false;
    search.line(x, fx);
    if (std::fabs(step) <= search.tolerance) return search.found(x);
  }
  return false;
}

}  // namespace

ArrayRecord* find_root(Session& s, uint8_t function_code, ArrayRecord& variable,
                       const uint8_t* code, const OperandList& operands, size_t& cursor) {
  const bool is_newton = function_code == fn_root_newton;
  // Newton's method finds its derivative's body before anything is
  // evaluated: two separators on, past the guess and past f.
  const uint8_t* derivative = nullptr;
  if (is_newton) {
    const uint8_t* body = after_separator(code);
    if (body != nullptr) derivative = after_separator(body);
    if (derivative == nullptr) {
      raise_error(s, ErrorCode::root_syntax);
      return nullptr;
    }
  }
  const double a = next_argument_value(s, code, operands, cursor);
  double b = 0.0;
  if (!is_newton && !s.failed()) b = next_argument_value(s, code, operands, cursor);
  if (s.failed()) return nullptr;

  const double x0 = read_first_element(s, variable);
  if (s.failed()) return nullptr;
  Search search{s, variable, code, operands, cursor,
                MethodBody(s, variable, code, operands, cursor)};
  search.tolerance = special_value(s, *s.specials.tolerance);
  search.max_iterations = special_value(s, *s.specials.max_iterations);
  search.show = special_value(s, *s.specials.out_iterations) != 0;
  if (s.failed()) return nullptr;

  // The empty line after the iteration lines; Newton's method writes it
  // only once its start has been evaluated.
  bool frame = !is_newton;
  bool converged = false;
  switch (function_code) {
    case fn_root_inthalf: converged = interval_halving(search, a, b); break;
    case fn_root_linint: converged = linear_interpolation(search, a, b); break;
    case fn_root_secant: converged = secant(search, a, b); break;
    case fn_root_muller: converged = muller(search, a, b); break;
    default: converged = newton(search, a, derivative, frame); break;
  }
  if (frame && search.show) print_line_end(s);
  restore_first_element(s, variable, x0);
  if (s.failed()) return nullptr;
  if (!converged) {
    raise_error(s, ErrorCode::iteration_limit);
    return nullptr;
  }
  return single_result(s, search.root);
}

}  // namespace gridwork
