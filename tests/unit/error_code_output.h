#pragma once
// A failed expectation names an error code by its number and message text.
#include <ostream>

#include "core/error.h"

namespace gridwork {

inline std::ostream& operator<<(std::ostream& out, ErrorCode code) {
  const char* text = error_text(code);
  return out << static_cast<int>(code) << " (" << (text != nullptr ? text : "no message") << ")";
}

}  // namespace gridwork
