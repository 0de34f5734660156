#include "arrays/history_file.h"

#include "driver/error_state.h"
#include "driver/line_reader.h"
#include "platform/append_file.h"
#include "session.h"

namespace gridwork {

void HistoryFile::close() {
  if (file == nullptr) return;
  std::fclose(file);
  file = nullptr;
}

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
  if (s.history.file == nullptr) raise_error(s, 20, "[%s]", name.c_str());
}

}  // namespace gridwork
