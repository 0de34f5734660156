#pragma once
// The "_scale" setting: how every element is printed.
#include <cstdint>

namespace gridwork {

struct DisplaySetting {
  int16_t width = -14;     // field width of an element, -20 to 20; negative: left-justified
  int16_t precision = 14;  // significant digits, 0 to 20
};

}  // namespace gridwork
