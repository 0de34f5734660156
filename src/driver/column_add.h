#pragma once
// "add:" and "add into:": a column of values typed one per line up to "endadd".
#include <optional>
#include <string_view>

namespace gridwork {

struct Session;

// A column ends at the first line that begins with it once trimmed, in any
// letter case.
inline constexpr std::string_view column_end_keyword = "endadd";

// No target for "add:"; the text after the colon for "add into:".
void column_add(Session& s, std::optional<std::string_view> target_argument);

}  // namespace gridwork
