#pragma once
// Keyword commands: recognition by the keyword table and dispatch.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridwork {

struct Session;

struct CommandRecord {
  int16_t command_type = 0;             // a type of the keyword table; never 0
  std::optional<std::string> argument;  // the argument text, extracted by the keyword's rule
};

// None when the line is not a command; also for "exit" and "quit", which
// set the end flag.
std::optional<CommandRecord> recognize_command(Session& s, std::string_view line_text);
int16_t dispatch_command(Session& s, const CommandRecord& command);
// Every keyword of the table in lower case, in its order.
std::vector<std::string_view> command_keywords();

}  // namespace gridwork
