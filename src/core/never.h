#pragma once
// A guard for a case the code around it makes impossible. NEVER(condition)
// is the condition itself where asserts are off, so the guard still
// protects a release build should the impossible happen; where asserts are
// on (the debug and sanitizer builds), a true condition stops the program
// at once, so a test that reaches it fails instead of passing on the
// guard's quiet way out.
#include <cassert>

#ifdef NDEBUG
#define NEVER(condition) static_cast<bool>(condition)
#else
#define NEVER(condition) (static_cast<bool>(condition) ? (assert(false && #condition), true) : false)
#endif
