#pragma once
// The array printer and the display commands.
#include <string_view>

#include "storage/array_record.h"

namespace gridwork {

struct Session;

// Every element in storage order: one row per line, planes separated by an
// empty line.
void print_array(Session& s, ArrayRecord& record);

void print_command(Session& s, std::string_view argument);           // "print:"
void scale_command(Session& s, std::string_view argument);           // "_scale"
void show_structure_command(Session& s, std::string_view argument);  // "show array structure:"
void show_list_command(Session& s);                                   // "show arrays."

}  // namespace gridwork
