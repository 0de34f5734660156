#pragma once
// Commands that remove arrays.
#include <string_view>

namespace gridwork {

struct Session;

// "delete array:" and its other forms, with the text after the colon.
void delete_command(Session& s, std::string_view argument);

}  // namespace gridwork
