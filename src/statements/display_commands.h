#pragma once
// The display commands.
#include <string_view>

namespace gridwork {

struct Session;

void print_command(Session& s, std::string_view argument);           // "print:"
void scale_command(Session& s, std::string_view argument);           // "_scale"
void show_structure_command(Session& s, std::string_view argument);  // "show array structure:"
void show_list_command(Session& s);                                   // "show arrays."

}  // namespace gridwork
