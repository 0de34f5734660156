#pragma once
// The run-wide error: a code and a detail text. A routine that finds a fault
// raises it and returns a neutral value; every caller checks after each step
// that can fail; the main loop reports and clears it. Nothing unwinds.
#include <cstdint>
#include <string>

namespace gridwork {

struct Session;

struct ErrorState {
  int16_t code = 0;    // 0: no error; 1 to 50 index the message table
  std::string detail;  // printed right after the table text; at most 511 bytes
};

// Sets the code and formats the detail (printf style; none leaves it empty).
// The detail is cut to 511 bytes, the size of the detail buffer.
void raise_error(Session& s, int code, const char* detail_format = nullptr, ...)
    __attribute__((format(printf, 3, 4)));

// Message text of a code 1 to 50; nullptr outside the table.
const char* error_text(int code);

}  // namespace gridwork
