#pragma once
// What the editor of a terminal's lines asks of the run: the prompt, which
// shows whether a statement or a column of values is open, and the words
// that Tab completes.
#include <string_view>

#include "platform/terminal_input.h"

namespace gridwork {

struct Session;

inline constexpr const char* first_prompt = "gw> ";
inline constexpr const char* continuation_prompt = "... ";

const char* prompt_for(const Session& s);

// The candidates for the end of the text before the cursor. At the start of
// a unit the text so far may begin a command or a create, dimension or
// redimension statement, in every spelling; in a column of values, "endadd".
// The last word may begin a function, a constant or a special variable (in
// any letter case), or an array that exists now (in its own letter case).
// After the open bracket of a special function, the form of its call.
Completions complete_input(Session& s, std::string_view before_cursor);

TerminalHooks terminal_hooks(Session& s);

}  // namespace gridwork
