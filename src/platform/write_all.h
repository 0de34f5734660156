#pragma once
// The whole of a text to a descriptor, however many writes it takes.
// Async-signal-safe: the trap and end-signal handlers write with it too.
#include <string_view>

namespace gridwork {

// Gives whether all of it was written; a write that fails, or writes
// nothing, ends it.
bool write_all(int descriptor, std::string_view text) noexcept;

}  // namespace gridwork
