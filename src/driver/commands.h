#pragma once
// Keyword commands: recognition by the keyword table and dispatch.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridwork {

struct Session;

// What a keyword command does; several spellings share one type.
enum class CommandType {
  column_add_shown,  // "add:"
  column_add_into,   // "add into:"
  delete_all,        // "delete all arrays."
  close_history,     // "close history file."
  delete_one,        // "delete array:"
  open_history,      // "open history file:"
  print_items,       // "print:"
  run_command,       // "run command:"
  set_scale,         // "_scale"
  history_report,    // "history name:"
  show_structure,    // "show array structure:"
  show_list,         // "show arrays."
  end_run,           // "exit" and "quit"; the last
};

struct CommandRecord {
  CommandType command_type;             // of the keyword that matched
  std::optional<std::string> argument;  // the argument text, extracted by the keyword's rule
};

// None when the line is not a command.
std::optional<CommandRecord> recognize_command(std::string_view line_text);
void dispatch_command(Session& s, const CommandRecord& command);
// Every keyword of the table in lower case, in its order.
std::vector<std::string_view> command_keywords();

}  // namespace gridwork
