#include "statements/history_commands.h"

#include <string>

#include "core/error.h"
#include "core/text.h"
#include "platform/append_file.h"
#include "session.h"

namespace gridwork {

void open_history_file(Session& s, std::string_view argument) {
  // Only white space goes: a ';' and what follows it are part of the name.
  std::string name(argument);
  trim(name);
  s.history.name = name;
  if (s.history.is_open()) {
    s.out.print("Closing history file to open %s\n", name.c_str());
    s.history.close();
  }
  // Appending, so that an earlier transcript in the same file is kept.
  s.history.file = open_append_file(name.c_str());
  // Reported with the overflow files' message, which scripts know.
  if (s.history.file == nullptr) {
    raise_error(s, ErrorCode::overflow_file_fault, "[%s]", name.c_str());
  }
}

// "history name:": the name, then whether the file is open. The writer puts
// both lines into the history file too while it is open.
void report_history(Session& s) {
  s.out.print("%s\n", s.history.name.c_str());
  s.out.write(s.history.is_open() ? "File is open.\n" : "File is closed.\n");
}

}  // namespace gridwork
