#pragma once
// Wrappers around the maths library that check their arguments first: a
// domain fault writes "%s: %s error" and a line end to the error stream and
// gives the substitute value, so no library call raises a trapped exception.
// A NaN argument goes through as NaN without a report, as the library
// itself treats it.
#include <cfloat>
#include <cmath>

namespace gridwork {

struct Session;

// A negative base with a non-whole exponent, or zero to a negative power:
// "pow: DOMAIN error" and 0. A result beyond the double range: "pow:
// OVERFLOW error" and the largest finite double with the sign of the true
// result.
double checked_pow(Session& s, double base, double exponent);

// The routines below run once per element of an array, so the common case,
// an argument that cannot fault, is decided inline, with comparisons that
// stay quiet for a NaN; the other arguments, NaN included, go to the
// out-of-line check of the routine.
double checked_sqrt_rest(Session& s, double x);
double checked_acos_rest(Session& s, double x);
double checked_asin_rest(Session& s, double x);
double checked_atan2_rest(Session& s, double y, double x);
double checked_exp_rest(Session& s, double x);
double checked_cosh_rest(Session& s, double x);
double checked_sinh_rest(Session& s, double x);
double checked_log_rest(Session& s, double x);
double checked_log10_rest(Session& s, double x);
double checked_sin_rest(Session& s, double x);
double checked_cos_rest(Session& s, double x);
double checked_tan_rest(Session& s, double x);

// 2^53: from here on a double holds no fraction, so nothing of an angle is
// left once the period is taken off.
inline constexpr double total_loss_bound = 0x1p53;
// exp(709) and cosh(710) are well inside the range; only larger arguments
// can overflow.
inline constexpr double exp_safe_bound = 709.0;
inline constexpr double hyperbolic_safe_bound = 710.0;

// Each routine's common case is written once, as NAME_or(x, fault): the
// library's result for an argument that cannot fault, fault(x) for the
// others. The checked routines give the others to their out-of-line check;
// a pass that must not report anything (HeldMaths below) only notes that
// it met one.

// A negative argument: "sqrt: DOMAIN error" and 0. -0 is no negative
// number: its root is -0.
template <class Fault>
inline double sqrt_or(double x, Fault fault) {
  if (std::isgreaterequal(x, 0.0)) [[likely]]
    return std::sqrt(x);
  return fault(x);
}
inline double checked_sqrt(Session& s, double x) {
  return sqrt_or(x, [&s](double v) { return checked_sqrt_rest(s, v); });
}

// |x| > 1: "acos: DOMAIN error" / "asin: DOMAIN error" and 0.
template <class Fault>
inline double acos_or(double x, Fault fault) {
  if (std::islessequal(std::fabs(x), 1.0)) [[likely]]
    return std::acos(x);
  return fault(x);
}
template <class Fault>
inline double asin_or(double x, Fault fault) {
  if (std::islessequal(std::fabs(x), 1.0)) [[likely]]
    return std::asin(x);
  return fault(x);
}
inline double checked_acos(Session& s, double x) {
  return acos_or(x, [&s](double v) { return checked_acos_rest(s, v); });
}
inline double checked_asin(Session& s, double x) {
  return asin_or(x, [&s](double v) { return checked_asin_rest(s, v); });
}

// y and x both 0: "atan2: DOMAIN error" and 0.
template <class Fault>
inline double atan2_or(double y, double x, Fault fault) {
  if (y != 0.0 || x != 0.0) [[likely]]
    return std::atan2(y, x);
  return fault(y, x);
}
inline double checked_atan2(Session& s, double y, double x) {
  return atan2_or(y, x, [&s](double a, double b) { return checked_atan2_rest(s, a, b); });
}

// Beyond the double range: "exp: OVERFLOW error" and the largest finite
// double; below the normal range: 0 without a report.
template <class Fault>
inline double exp_or(double x, Fault fault) {
  if (std::islessequal(x, exp_safe_bound)) [[likely]] {
    const double result = std::exp(x);
    return result < DBL_MIN ? 0.0 : result;
  }
  return fault(x);
}
inline double checked_exp(Session& s, double x) {
  return exp_or(x, [&s](double v) { return checked_exp_rest(s, v); });
}

// Beyond the double range: "cosh: OVERFLOW error" / "sinh: OVERFLOW error"
// and the largest finite double with the sign of the true result.
template <class Fault>
inline double cosh_or(double x, Fault fault) {
  if (std::islessequal(std::fabs(x), hyperbolic_safe_bound)) [[likely]]
    return std::cosh(x);
  return fault(x);
}
template <class Fault>
inline double sinh_or(double x, Fault fault) {
  if (std::islessequal(std::fabs(x), hyperbolic_safe_bound)) [[likely]]
    return std::sinh(x);
  return fault(x);
}
inline double checked_cosh(Session& s, double x) {
  return cosh_or(x, [&s](double v) { return checked_cosh_rest(s, v); });
}
inline double checked_sinh(Session& s, double x) {
  return sinh_or(x, [&s](double v) { return checked_sinh_rest(s, v); });
}

// 0: "log: SING error", below 0: "log: DOMAIN error"; either gives the most
// negative finite double. checked_log10 reports as "log10".
template <class Fault>
inline double log_or(double x, Fault fault) {
  if (std::isgreater(x, 0.0)) [[likely]]
    return std::log(x);
  return fault(x);
}
template <class Fault>
inline double log10_or(double x, Fault fault) {
  if (std::isgreater(x, 0.0)) [[likely]]
    return std::log10(x);
  return fault(x);
}
inline double checked_log(Session& s, double x) {
  return log_or(x, [&s](double v) { return checked_log_rest(s, v); });
}
inline double checked_log10(Session& s, double x) {
  return log10_or(x, [&s](double v) { return checked_log10_rest(s, v); });
}

// |x| >= 2^53: "sin: TLOSS error" (cos, tan) and 0.
template <class Fault>
inline double sin_or(double x, Fault fault) {
  if (std::isless(std::fabs(x), total_loss_bound)) [[likely]]
    return std::sin(x);
  return fault(x);
}
template <class Fault>
inline double cos_or(double x, Fault fault) {
  if (std::isless(std::fabs(x), total_loss_bound)) [[likely]]
    return std::cos(x);
  return fault(x);
}
template <class Fault>
inline double tan_or(double x, Fault fault) {
  if (std::isless(std::fabs(x), total_loss_bound)) [[likely]]
    return std::tan(x);
  return fault(x);
}
inline double checked_sin(Session& s, double x) {
  return sin_or(x, [&s](double v) { return checked_sin_rest(s, v); });
}
inline double checked_cos(Session& s, double x) {
  return cos_or(x, [&s](double v) { return checked_cos_rest(s, v); });
}
inline double checked_tan(Session& s, double x) {
  return tan_or(x, [&s](double v) { return checked_tan_rest(s, v); });
}

// checked_pow's result where it makes no report and needs no look at the
// library's own rounding at the edge of the range; anywhere else `clean`
// becomes false and the result means nothing.
double held_pow(double base, double exponent, bool& clean);

// The routines as the element-wise functions call them: CheckedMaths
// reports as the checked routines do; HeldMaths reports nothing and makes
// `clean` false where a report could come, its result then meaning nothing.
struct CheckedMaths {
  Session& s;
  double sqrt(double x) const { return checked_sqrt(s, x); }
  double acos(double x) const { return checked_acos(s, x); }
  double asin(double x) const { return checked_asin(s, x); }
  double atan2(double y, double x) const { return checked_atan2(s, y, x); }
  double exp(double x) const { return checked_exp(s, x); }
  double cosh(double x) const { return checked_cosh(s, x); }
  double sinh(double x) const { return checked_sinh(s, x); }
  double log(double x) const { return checked_log(s, x); }
  double log10(double x) const { return checked_log10(s, x); }
  double sin(double x) const { return checked_sin(s, x); }
  double cos(double x) const { return checked_cos(s, x); }
  double tan(double x) const { return checked_tan(s, x); }
  double pow(double base, double exponent) const { return checked_pow(s, base, exponent); }
};

struct HeldMaths {
  bool& clean;
  double fault(double x) const {
    clean = false;
    return x;
  }
  double sqrt(double x) const {
    return sqrt_or(x, [this](double v) { return fault(v); });
  }
  double acos(double x) const {
    return acos_or(x, [this](double v) { return fault(v); });
  }
  double asin(double x) const {
    return asin_or(x, [this](double v) { return fault(v); });
  }
  double atan2(double y, double x) const {
    return atan2_or(y, x, [this](double a, double) { return fault(a); });
  }
  double exp(double x) const {
    return exp_or(x, [this](double v) { return fault(v); });
  }
  double cosh(double x) const {
    return cosh_or(x, [this](double v) { return fault(v); });
  }
  double sinh(double x) const {
    return sinh_or(x, [this](double v) { return fault(v); });
  }
  double log(double x) const {
    return log_or(x, [this](double v) { return fault(v); });
  }
  double log10(double x) const {
    return log10_or(x, [this](double v) { return fault(v); });
  }
  double sin(double x) const {
    return sin_or(x, [this](double v) { return fault(v); });
  }
  double cos(double x) const {
    return cos_or(x, [this](double v) { return fault(v); });
  }
  double tan(double x) const {
    return tan_or(x, [this](double v) { return fault(v); });
  }
  double pow(double base, double exponent) const { return held_pow(base, exponent, clean); }
};

}  // namespace gridwork
