#include "platform/temp_file.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string_view>

namespace gridwork {

namespace {

// Each try draws a new 60-bit name, so a clash is next to impossible; the
// bound only guards against a file system that claims every name exists.
constexpr int max_tries = 100;

// A name is a digit of this set for each 5 bits of the draw, 60 of its 64.
constexpr std::string_view name_digits = "0123456789abcdefghijklmnopqrstuv";
constexpr uint64_t digit_mask = name_digits.size() - 1;
constexpr int bits_per_digit = std::bit_width(digit_mask);
constexpr int digits_per_name = 12;

std::string random_name(std::random_device& source) {
  uint64_t bits = (uint64_t{source()} << 32) | source();
  std::string name = "gw";
  for (int i = 0; i < digits_per_name; ++i) {
    name += name_digits[bits & digit_mask];
    bits >>= bits_per_digit;
  }
  name += ".tmp";
  return name;
}

}  // namespace

TempFile create_temp_file(FileSystem& files) {
  std::random_device source;
  for (int attempt = 0; attempt < max_tries; ++attempt) {
    std::string path = random_name(source);
    errno = 0;
    FileIdentity made;
    if (std::FILE* file = files.create_exclusive(path.c_str(), made)) {
      return {std::move(path), file, made};
    }
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace gridwork
