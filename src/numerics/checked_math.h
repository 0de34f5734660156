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

// A negative argument: "sqrt: DOMAIN error" and 0. -0 is no negative
// number: its root is -0.
inline double checked_sqrt(Session& s, double x) {
  if (std::isgreaterequal(x, 0.0)) [[likely]]
    return std::sqrt(x);
  return checked_sqrt_rest(s, x);
}

// |x| > 1: "acos: DOMAIN error" / "asin: DOMAIN error" and 0.
inline double checked_acos(Session& s, double x) {
  if (std::islessequal(std::fabs(x), 1.0)) [[likely]]
    return std::acos(x);
  return checked_acos_rest(s, x);
}
inline double checked_asin(Session& s, double x) {
  if (std::islessequal(std::fabs(x), 1.0)) [[likely]]
    return std::asin(x);
  return checked_asin_rest(s, x);
}

// y and x both 0: "atan2: DOMAIN error" and 0.
inline double checked_atan2(Session& s, double y, double x) {
  if (y != 0.0 || x != 0.0) [[likely]]
    return std::atan2(y, x);
  return checked_atan2_rest(s, y, x);
}

// Beyond the double range: "exp: OVERFLOW error" and the largest finite
// double; below the normal range: 0 without a report.
inline double checked_exp(Session& s, double x) {
  if (std::islessequal(x, exp_safe_bound)) [[likely]] {
    const double result = std::exp(x);
    return result < DBL_MIN ? 0.0 : result;
  }
  return checked_exp_rest(s, x);
}

// Beyond the double range: "cosh: OVERFLOW error" / "sinh: OVERFLOW error"
// and the largest finite double with the sign of the true result.
inline double checked_cosh(Session& s, double x) {
  if (std::islessequal(std::fabs(x), hyperbolic_safe_bound)) [[likely]]
    return std::cosh(x);
  return checked_cosh_rest(s, x);
}
inline double checked_sinh(Session& s, double x) {
  if (std::islessequal(std::fabs(x), hyperbolic_safe_bound)) [[likely]]
    return std::sinh(x);
  return checked_sinh_rest(s, x);
}

// 0: "log: SING error", below 0: "log: DOMAIN error"; either gives the most
// negative finite double. checked_log10 reports as "log10".
inline double checked_log(Session& s, double x) {
  if (std::isgreater(x, 0.0)) [[likely]]
    return std::log(x);
  return checked_log_rest(s, x);
}
inline double checked_log10(Session& s, double x) {
  if (std::isgreater(x, 0.0)) [[likely]]
    return std::log10(x);
  return checked_log10_rest(s, x);
}

// |x| >= 2^53: "sin: TLOSS error" (cos, tan) and 0.
inline double checked_sin(Session& s, double x) {
  if (std::isless(std::fabs(x), total_loss_bound)) [[likely]]
    return std::sin(x);
  return checked_sin_rest(s, x);
}
inline double checked_cos(Session& s, double x) {
  if (std::isless(std::fabs(x), total_loss_bound)) [[likely]]
    return std::cos(x);
  return checked_cos_rest(s, x);
}
inline double checked_tan(Session& s, double x) {
  if (std::isless(std::fabs(x), total_loss_bound)) [[likely]]
    return std::tan(x);
  return checked_tan_rest(s, x);
}

}  // namespace gridwork
