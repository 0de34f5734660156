#pragma once
// Commands on the history file.
#include <string_view>

namespace gridwork {

struct Session;

// "open history file:" with the text after the colon.
void open_history_file(Session& s, std::string_view argument);

// "history name:": the name, then whether the file is open.
void report_history(Session& s);

}  // namespace gridwork
