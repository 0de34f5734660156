#include "driver/commands.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "core/error.h"
#include "core/text.h"
#include "driver/column_add.h"
#include "driver/line_reader.h"
#include "output/history_file.h"
#include "platform/command_line.h"
#include "session.h"
#include "statements/array_commands.h"
#include "statements/display_commands.h"
#include "statements/history_commands.h"

namespace gridwork {

namespace {

using enum CommandType;

enum class Match { exact, begins_with };

enum class ArgumentRule {
  none,
  after_colon,  // from the first ':' of the line as typed, to its end
  run_text,     // the line as typed after its first ':', trimmed
  scale_text,   // the normalised line after the 'e' of "_scale"
};

struct Keyword {
  std::string_view text;  // lower case, as compared with the normalised line
  Match match;            // equal to the line, or the line's beginning
  CommandType type;       // what the dispatcher does
  ArgumentRule rule;      // how the argument is taken from the line
};

// Tested in this order; the first match decides.
constexpr Keyword keyword_table[] = {
    {"add:", Match::exact, column_add_shown, ArgumentRule::after_colon},
    {"add into:", Match::begins_with, column_add_into, ArgumentRule::after_colon},
    {"add_into:", Match::begins_with, column_add_into, ArgumentRule::after_colon},
    {"delete all arrays.", Match::exact, delete_all, ArgumentRule::none},
    {"delete all variables.", Match::exact, delete_all, ArgumentRule::none},
    {"delete_all_arrays.", Match::exact, delete_all, ArgumentRule::none},
    {"delete_all_variables.", Match::exact, delete_all, ArgumentRule::none},
    {"delete array:", Match::begins_with, delete_one, ArgumentRule::after_colon},
    {"delete_array:", Match::begins_with, delete_one, ArgumentRule::after_colon},
    {"delete variable:", Match::begins_with, delete_one, ArgumentRule::after_colon},
    {"delete_variable:", Match::begins_with, delete_one, ArgumentRule::after_colon},
    {"exit", Match::exact, end_run, ArgumentRule::none},
    {"quit", Match::exact, end_run, ArgumentRule::none},
    {"history name:", Match::exact, history_report, ArgumentRule::none},
    {"history_name:", Match::exact, history_report, ArgumentRule::none},
    {"close history file.", Match::exact, close_history, ArgumentRule::none},
    {"close_history_file.", Match::exact, close_history, ArgumentRule::none},
    {"open history file:", Match::begins_with, open_history, ArgumentRule::after_colon},
    {"open_history_file:", Match::begins_with, open_history, ArgumentRule::after_colon},
    {"print:", Match::begins_with, print_items, ArgumentRule::after_colon},
    {"remove array:", Match::begins_with, delete_one, ArgumentRule::after_colon},
    {"remove_array:", Match::begins_with, delete_one, ArgumentRule::after_colon},
    {"remove variable:", Match::begins_with, delete_one, ArgumentRule::after_colon},
    {"remove_variable:", Match::begins_with, delete_one, ArgumentRule::after_colon},
    {"run_command:", Match::begins_with, run_command, ArgumentRule::run_text},
    {"run command:", Match::begins_with, run_command, ArgumentRule::run_text},
    {"show array structure:", Match::begins_with, show_structure, ArgumentRule::after_colon},
    {"show variable structure:", Match::begins_with, show_structure, ArgumentRule::after_colon},
    {"show_array_structure:", Match::begins_with, show_structure, ArgumentRule::after_colon},
    {"show_variable_structure:", Match::begins_with, show_structure, ArgumentRule::after_colon},
    {"show array list.", Match::exact, show_list, ArgumentRule::none},
    {"show variable list.", Match::exact, show_list, ArgumentRule::none},
    {"show arrays.", Match::exact, show_list, ArgumentRule::none},
    {"show variables.", Match::exact, show_list, ArgumentRule::none},
    {"show_arrays:", Match::exact, show_list, ArgumentRule::none},
    {"show_array_list:", Match::exact, show_list, ArgumentRule::none},
    {"show_variables:", Match::exact, show_list, ArgumentRule::none},
    {"show_variable_list:", Match::exact, show_list, ArgumentRule::none},
    {"_scale", Match::begins_with, set_scale, ArgumentRule::scale_text},
};
// Every command has a keyword, and no keyword is listed twice.
static_assert([] {
  for (int type = 0; type <= static_cast<int>(end_run); ++type) {
    if (std::none_of(std::begin(keyword_table), std::end(keyword_table),
                     [type](const Keyword& keyword) { return static_cast<int>(keyword.type) == type; }))
      return false;
  }
  for (size_t i = 0; i < std::size(keyword_table); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (keyword_table[i].text == keyword_table[j].text) return false;
    }
  }
  return true;
}());

// Whether a character, in either letter case, begins some keyword. Most
// lines are statements whose first character begins none, and those need no
// normalised copy to be turned down.
constexpr std::array<bool, 256> keyword_initials = [] {
  std::array<bool, 256> initials{};
  for (const Keyword& keyword : keyword_table) {
    auto initial = static_cast<unsigned char>(keyword.text.front());
    initials[initial] = true;
    if (initial >= 'a' && initial <= 'z') initials[initial - 'a' + 'A'] = true;
  }
  return initials;
}();

// False when the normalised line cannot match any keyword: its first
// character, the line's first one that is not white space, begins none.
bool may_be_command(std::string_view line_text) {
  for (char c : line_text) {
    auto byte = static_cast<unsigned char>(c);
    if (!is_white_space(byte)) return keyword_initials[byte];
  }
  return false;
}

// The line cut at its first ';', trimmed and lower-cased.
std::string normalise(std::string_view line_text) {
  std::string line(line_text.substr(0, line_text.find(';')));
  trim(line);
  lower_case(line);
  return line;
}

const Keyword* find_keyword(std::string_view normalised) {
  for (const Keyword& keyword : keyword_table) {
    bool matches = keyword.match == Match::exact ? normalised == keyword.text
                                                 : normalised.starts_with(keyword.text);
    if (matches) return &keyword;
  }
  return nullptr;
}

std::optional<std::string> take_argument(ArgumentRule rule, std::string_view line_text,
                                         std::string_view normalised) {
  std::optional<std::string> argument;
  size_t colon = line_text.find(':');
  switch (rule) {
    case ArgumentRule::none:
      return argument;
    case ArgumentRule::after_colon:
      if (colon != std::string_view::npos) argument = std::string(line_text.substr(colon));
      break;
    case ArgumentRule::run_text:
      if (colon != std::string_view::npos) {
        argument = std::string(line_text.substr(colon + 1));
        trim(*argument);
      }
      break;
    case ArgumentRule::scale_text:
      argument = std::string(normalised.substr(normalised.find('e') + 1));
      break;
  }
  if (argument && argument->starts_with(':')) argument->erase(0, 1);
  return argument;
}

// A command that hands its text to the operating system runs only on the
// whole of its line: cut at the 100 characters of one read, it would run
// another command or open another file. The rest of the line goes with it.
bool refuse_cut_line(Session& s) {
  if (!line_goes_on(s)) return false;
  raise_error(s, ErrorCode::line_too_long);
  skip_rest_of_line(s);
  return true;
}

}  // namespace

std::optional<CommandRecord> recognize_command(std::string_view line_text) {
  if (!may_be_command(line_text)) return std::nullopt;
  std::string normalised = normalise(line_text);
  const Keyword* keyword = find_keyword(normalised);
  if (keyword == nullptr) return std::nullopt;
  return CommandRecord{keyword->type, take_argument(keyword->rule, line_text, normalised)};
}

std::vector<std::string_view> command_keywords() {
  std::vector<std::string_view> keywords;
  for (const Keyword& keyword : keyword_table) keywords.push_back(keyword.text);
  return keywords;
}

void dispatch_command(Session& s, const CommandRecord& command) {
  std::string_view argument = command.argument ? std::string_view(*command.argument) : "";
  switch (command.command_type) {
    case column_add_shown:
      column_add(s, std::nullopt);
      break;
    case column_add_into:
      column_add(s, argument);
      break;
    case delete_all:
      s.variables.delete_all_arrays();
      break;
    case close_history:
      s.history.close();
      break;
    case delete_one:
      delete_command(s, argument);
      break;
    case open_history:
      if (refuse_cut_line(s)) break;
      open_history_file(s, argument);
      break;
    case print_items:
      print_command(s, argument);
      break;
    case run_command:
      if (refuse_cut_line(s)) break;
      // The command writes straight to the console: what was printed
      // before it must be there first, and when that fails, the run ends
      // at the next read without it.
      s.out.flush();
      if (!s.console) break;
      run_command_line(std::string(argument));
      break;
    case set_scale:
      scale_command(s, argument);
      break;
    case history_report:
      report_history(s);
      break;
    case show_structure:
      show_structure_command(s, argument);
      break;
    case show_list:
      show_list_command(s);
      break;
    case end_run:
      s.driver.end = true;
      break;
  }
}

}  // namespace gridwork
