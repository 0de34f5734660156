#pragma once
// The options of the command line, known in any letter case.
#include <string_view>

namespace gridwork {

enum class Option { none, help, version, no_recall };

// The option an argument spells: "-h" or "--help", "-v" or "-version",
// "--no-recall"; none for any other argument.
Option option_of(std::string_view argument);

}  // namespace gridwork
