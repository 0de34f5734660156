#pragma once
// Wrappers around the maths library that check their arguments first: a
// domain fault writes "%s: %s error" and a line end to the error stream and
// gives the substitute value, so no library call raises a trapped exception.
// A NaN argument goes through as NaN without a report, as the library
// itself treats it.
namespace gridwork {

struct Session;

// A negative base with a non-whole exponent, or zero to a negative power:
// "pow: DOMAIN error" and 0. A result beyond the double range: "pow:
// OVERFLOW error" and the largest finite double with the sign of the true
// result.
double checked_pow(Session& s, double base, double exponent);
// A negative argument: "sqrt: DOMAIN error" and 0.
double checked_sqrt(Session& s, double x);

// |x| > 1: "acos: DOMAIN error" / "asin: DOMAIN error" and 0.
double checked_acos(Session& s, double x);
double checked_asin(Session& s, double x);
// y and x both 0: "atan2: DOMAIN error" and 0.
double checked_atan2(Session& s, double y, double x);
// Beyond the double range: "exp: OVERFLOW error" and the largest finite
// double; below the normal range: 0 without a report.
double checked_exp(Session& s, double x);
// Beyond the double range: "cosh: OVERFLOW error" / "sinh: OVERFLOW error"
// and the largest finite double with the sign of the true result.
double checked_cosh(Session& s, double x);
double checked_sinh(Session& s, double x);
// 0: "log: SING error", below 0: "log: DOMAIN error"; either gives the most
// negative finite double. checked_log10 reports as "log10".
double checked_log(Session& s, double x);
double checked_log10(Session& s, double x);
// |x| >= 2^53, where no bit of the argument is left below the period:
// "sin: TLOSS error" (cos, tan) and 0.
double checked_sin(Session& s, double x);
double checked_cos(Session& s, double x);
double checked_tan(Session& s, double x);

}  // namespace gridwork
