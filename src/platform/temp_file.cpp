#include "platform/temp_file.h"

#include <cerrno>
#include <cstdint>
#include <random>

namespace gridwork {

namespace {

// Each try draws a new 60-bit name, so a clash is next to impossible; the
// bound only guards against a file system that claims every name exists.
constexpr int max_tries = 100;

constexpr char name_digits[] = "0123456789abcdefghijklmnopqrstuv";

std::string random_name(std::random_device& source) {
  uint64_t bits = (uint64_t{source()} << 32) | source();
  std::string name = "gw";
  for (int i = 0; i < 12; ++i) {
    name += name_digits[bits & 31];
    bits >>= 5;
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
