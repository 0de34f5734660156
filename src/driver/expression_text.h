#pragma once
// The text of the expressions a unit of work runs, read token by token the
// way the scanner reads it, but without compiling it: nothing is made, no
// error is raised. The hints look at it before and after the unit runs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver_state.h"

namespace gridwork {

struct CommandRecord;

// The expressions of a command: a print: command's items, its quoted texts
// blanked out; nothing of any other command. A statement's are its whole
// text.
std::string expression_text(const CommandRecord& command);

// The names of the text in order. The name a create, dimension or
// redimension statement gives its array is left out: the statement makes it.
std::vector<TypedName> typed_names(std::string_view text);

struct SignedPower {
  std::string operand;   // as typed, without the sign
  std::string exponent;  // as typed
};

// The first operand that a sign stands directly before and that is raised
// to a power: the sign applies to the operand before the power does.
std::optional<SignedPower> signed_power(std::string_view text);

}  // namespace gridwork
