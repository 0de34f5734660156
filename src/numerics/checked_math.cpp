// Every check is made before the library is called, on the argument, so
// that a fault never reaches the library, whose invalid, division-by-zero
// or overflow exception would end the run through the traps. Where the
// exact edge of the range is the library's own result (exp, cosh, sinh,
// pow), arguments near it are computed with the traps masked and the
// result inspected.
//
// Ordered comparisons with a NaN raise the invalid exception themselves,
// so each check lets a NaN through before it compares anything. Each one
// is complete on its own, whatever the argument the inline part passed on.
#include "numerics/checked_math.h"

#include <cstdlib>
#include <ostream>

#include "platform/fp_traps.h"
#include "session.h"

namespace gridwork {

namespace {

[[gnu::cold, gnu::noinline]] void report_maths_error(Session& s, const char* routine,
                                                     const char* kind) {
  s.reports << routine << ": " << kind << " error\n";
}

double logarithm(Session& s, double x, const char* routine, double (*library)(double)) {
  if (std::isnan(x)) return x;
  if (x == 0.0) {
    report_maths_error(s, routine, "SING");
    return -DBL_MAX;
  }
  if (x < 0.0) {
    report_maths_error(s, routine, "DOMAIN");
    return -DBL_MAX;
  }
  return library(x);
}

double periodic(Session& s, double x, const char* routine, double (*library)(double)) {
  if (std::isnan(x)) return x;
  if (std::fabs(x) >= total_loss_bound) {
    report_maths_error(s, routine, "TLOSS");
    return 0.0;
  }
  return library(x);
}

double arc(Session& s, double x, const char* routine, double (*library)(double)) {
  if (std::isnan(x)) return x;
  if (std::fabs(x) > 1.0) {
    report_maths_error(s, routine, "DOMAIN");
    return 0.0;
  }
  return library(x);
}

// The edge of the range is where the library's own result overflows: near
// it the result is computed with the traps masked and inspected. An
// infinite argument gives an infinite true result, beyond the range too.
double beyond_range(Session& s, double x, const char* routine, double (*library)(double)) {
  double result;
  {
    TrapsMasked masked;
    result = library(x);
  }
  if (std::isinf(result)) {
    report_maths_error(s, routine, "OVERFLOW");
    return std::signbit(result) ? -DBL_MAX : DBL_MAX;
  }
  return result;
}

double hyperbolic(Session& s, double x, const char* routine, double (*library)(double)) {
  if (std::isnan(x)) return x;
  if (std::fabs(x) <= hyperbolic_safe_bound) return library(x);
  return beyond_range(s, x, routine, library);
}

// A negative base with a non-whole exponent, or zero to a negative power.
bool outside_pow_domain(double base, double exponent) {
  return (base < 0.0 && std::trunc(exponent) != exponent) || (base == 0.0 && exponent < 0.0);
}

// With |base| below 2^k, |base|^exponent lies between 2^-1000 and 2^1000
// when |exponent| * (|k| + 1) < 1000: far from overflow, so the plain call
// is safe without masking the traps, which costs more than the call.
bool far_from_overflow(double base, double exponent) {
  if (!std::isfinite(base) || !(std::fabs(exponent) < 1000.0)) return false;
  int k = 0;
  std::frexp(base, &k);
  return std::fabs(exponent) * (std::abs(k) + 1) < 1000.0;
}

double cos_of(double x) { return std::cos(x); }
double sin_of(double x) { return std::sin(x); }
double tan_of(double x) { return std::tan(x); }
double acos_of(double x) { return std::acos(x); }
double asin_of(double x) { return std::asin(x); }
double cosh_of(double x) { return std::cosh(x); }
double sinh_of(double x) { return std::sinh(x); }
double exp_of(double x) { return std::exp(x); }
double log_of(double x) { return std::log(x); }
double log10_of(double x) { return std::log10(x); }

}  // namespace

double checked_pow(Session& s, double base, double exponent) {
  if (std::isnan(base) || std::isnan(exponent)) return std::pow(base, exponent);
  if (outside_pow_domain(base, exponent)) {
    report_maths_error(s, "pow", "DOMAIN");
    return 0.0;
  }
  if (far_from_overflow(base, exponent)) return std::pow(base, exponent);
  // What is left can only overflow, and whether it does is the library's
  // own rounding at the edge.
  double result;
  {
    TrapsMasked masked;
    result = std::pow(base, exponent);
  }
  if (std::isinf(result)) {
    report_maths_error(s, "pow", "OVERFLOW");
    return std::signbit(result) ? -DBL_MAX : DBL_MAX;
  }
  return result;
}

double held_pow(double base, double exponent, bool& clean) {
  if (std::isnan(base) || std::isnan(exponent)) return std::pow(base, exponent);
  if (outside_pow_domain(base, exponent) || !far_from_overflow(base, exponent)) {
    clean = false;
    return 0.0;
  }
  return std::pow(base, exponent);
}

double checked_sqrt_rest(Session& s, double x) {
  if (std::isnan(x)) return x;
  if (x >= 0.0) return std::sqrt(x);
  report_maths_error(s, "sqrt", "DOMAIN");
  return 0.0;
}

double checked_acos_rest(Session& s, double x) { return arc(s, x, "acos", acos_of); }
double checked_asin_rest(Session& s, double x) { return arc(s, x, "asin", asin_of); }

double checked_atan2_rest(Session& s, double y, double x) {
  if (y == 0.0 && x == 0.0) {
    report_maths_error(s, "atan2", "DOMAIN");
    return 0.0;
  }
  return std::atan2(y, x);
}

double checked_exp_rest(Session& s, double x) {
  if (std::isnan(x)) return x;
  const double result = x <= exp_safe_bound ? std::exp(x) : beyond_range(s, x, "exp", exp_of);
  // A result below the normal range is taken as 0, silently.
  return result < DBL_MIN ? 0.0 : result;
}

double checked_cosh_rest(Session& s, double x) { return hyperbolic(s, x, "cosh", cosh_of); }
double checked_sinh_rest(Session& s, double x) { return hyperbolic(s, x, "sinh", sinh_of); }
double checked_log_rest(Session& s, double x) { return logarithm(s, x, "log", log_of); }
double checked_log10_rest(Session& s, double x) { return logarithm(s, x, "log10", log10_of); }
double checked_sin_rest(Session& s, double x) { return periodic(s, x, "sin", sin_of); }
double checked_cos_rest(Session& s, double x) { return periodic(s, x, "cos", cos_of); }
double checked_tan_rest(Session& s, double x) { return periodic(s, x, "tan", tan_of); }

}  // namespace gridwork
