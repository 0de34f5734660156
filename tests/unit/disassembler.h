#pragma once
// Code strings as words, so that a test states the codes it expects the way
// a reader says them: "operand add operand multiply operand".
#include <cstdint>
#include <string>
#include <vector>

namespace gridwork {

// Each code as its op-code name without the op_ prefix, or as the name of
// its function, parted by blanks; a NUL is "end", an unknown code "#n".
std::string disassemble(const std::vector<uint8_t>& codes);

}  // namespace gridwork
