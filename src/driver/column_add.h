#pragma once
// "add:" and "add into:": a column of values typed one per line up to "endadd".
#include <optional>
#include <string_view>

namespace gridwork {

struct Session;

// No target for "add:"; the text after the colon for "add into:".
void column_add(Session& s, std::optional<std::string_view> target_argument);

}  // namespace gridwork
