#pragma once
// The fixed sizes of the language. They are behaviour, not tuning: a longer
// statement is error 30, a longer name is cut without a message.
#include <cstddef>
#include <cstdint>

namespace gridwork {

// Characters of one read of an input line; also the statement limit.
inline constexpr size_t max_line_characters = 100;
// Characters of a name; the rest of a longer one is dropped.
inline constexpr size_t max_name_characters = 21;
// Entries of the operator and operand stacks (errors 37 and 35).
inline constexpr size_t stack_limit = max_line_characters + 1;
// Dimensions of an array (error 14 beyond them).
inline constexpr uint16_t max_dimensions = 3;
// Bytes of an error's detail text, without its terminating NUL.
inline constexpr size_t detail_capacity = 511;

}  // namespace gridwork
