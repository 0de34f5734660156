#pragma once
// Wrappers around the maths library that check their arguments first: a
// domain fault writes "%s: %s error" and a line end to the error stream and
// gives the substitute value, so no library call raises a trapped exception.
namespace gridwork {

struct Session;

// A negative base with a non-whole exponent, or zero to a negative power:
// "pow: DOMAIN error" and 0. A result beyond the double range: "pow:
// OVERFLOW error" and the largest finite double with the sign of the true
// result.
double checked_pow(Session& s, double base, double exponent);
// A negative argument: "sqrt: DOMAIN error" and 0.
double checked_sqrt(Session& s, double x);

}  // namespace gridwork
