/*
 * Gives a terminal's line editor its prompt and its completion candidates, through two callbacks
 * that read the session afresh at each call and so follow the unit in hand. Completion looks first
 * for the open bracket of a special function. Failing that, it matches keywords against the whole
 * line so far and names against its last word.
 */
#include "driver/terminal_hooks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/statement_compiler.h"
#include "compiler/lexicon.h"
#include "compiler/special_forms.h"
#include "core/text.h"
#include "driver/column_add.h"
#include "driver/commands.h"
#include "session.h"
#include "storage/special_variables.h"

namespace gridwork {

namespace {

// Whether `word` begins with `typed`, letter case aside.
bool begins_with_folded(std::string_view word, std::string_view typed) {
  if (word.size() < typed.size()) return false;
  std::string start(word.substr(0, typed.size()));
  std::string given(typed);
  lower_case(start);
  lower_case(given);
  return start == given;
}

std::vector<std::string_view> unit_keywords(const Session& s) {
  switch (s.driver.continuing) {
    case Continuing::nothing: {
      std::vector<std::string_view> keywords = command_keywords();
      for (std::string_view prefix : statement_prefixes()) keywords.push_back(prefix);
      return keywords;
    }
    case Continuing::column:
      return {column_end_keyword};
    // The later lines of an open statement offer no keywords, so only names can complete there.
    case Continuing::statement:
      break;
  }
  return {};
}

void add_names(Session& s, std::string_view word, std::vector<std::string>& words) {
  for (std::string_view name : function_names())
    if (begins_with_folded(name, word)) words.emplace_back(name);
  for (std::string_view name : constant_names())
    if (begins_with_folded(name, word)) words.emplace_back(name);
  for (const std::string& name : special_variable_names(s))
    if (begins_with_folded(name, word)) words.push_back(name);
  s.variables.for_each([&](ArrayRecord& array) {
    // Letter case counts here, unlike in the three lists above; an array without a name is passed
    // over.
    if (array.name && array.name->starts_with(word)) words.push_back(*array.name);
  });
}

// The form of the special function whose open bracket ends the text, with
// nothing but blanks after it; empty for any other text.
std::string call_form_before(std::string_view before_cursor) {
  size_t end = before_cursor.find_last_not_of(" \t");
  if (end == std::string_view::npos || before_cursor[end] != '(') return {};
  while (end > 0 && (before_cursor[end - 1] == ' ' || before_cursor[end - 1] == '\t')) --end;
  // Blanks between name and bracket are stepped over by now: in "a+Foo (" the bracket is at 6, end
  // moves back to 5 and start to 2, which gives "foo".
  size_t start = end;
  while (start > 0 && is_name_character(before_cursor[start - 1])) --start;
  std::string name(before_cursor.substr(start, end - start));
  lower_case(name);
  const FunctionEntry* function = find_function(name);
  const SpecialForm* form = function == nullptr ? nullptr : find_special_form(function->code);
  return form == nullptr ? std::string() : name + std::string(form->parameters);
}

}  // namespace

const char* prompt_for(const Session& s) {
  return s.driver.continuing == Continuing::nothing ? first_prompt : continuation_prompt;
}

Completions complete_input(Session& s, std::string_view before_cursor) {
  Completions found;
  found.call_form = call_form_before(before_cursor);
  // A call form is given alone, with no words beside it.
  if (!found.call_form.empty()) return found;
  size_t line_start = 0;
  while (line_start < before_cursor.size() &&
         is_white_space(static_cast<unsigned char>(before_cursor[line_start])))
    ++line_start;
  const std::string_view line = before_cursor.substr(line_start);
  // The word never reaches back before line_start, so the two being equal means that the line is a
  // single word or empty.
  size_t word_start = before_cursor.size();
  while (word_start > line_start && is_name_character(before_cursor[word_start - 1])) --word_start;
  const std::string_view word = before_cursor.substr(word_start);

  std::vector<std::string> keywords;
  for (std::string_view keyword : unit_keywords(s))
    if (begins_with_folded(keyword, line)) keywords.emplace_back(keyword);
  // A line of more than one word so far is the start of a keyword, or ends
  // in the start of a name.
  if (word_start != line_start) {
    // A keyword that fits replaces the line from its first character, so one of several words is
    // completed whole. Names are tried only when none fits, and an empty last word then offers
    // nothing.
    if (!keywords.empty()) {
      found.start = line_start;
      found.words = std::move(keywords);
    } else if (!word.empty()) {
      found.start = word_start;
      add_names(s, word, found.words);
    }
  } else {
    found.start = line_start;
    found.words = std::move(keywords);
    // On an empty line every keyword of the unit fits, but the names are held back until a
    // character is typed.
    if (!word.empty()) add_names(s, word, found.words);
  }
  // One name can come from several lists; unique drops only equal neighbours, so the sort has to
  // come first.
  std::sort(found.words.begin(), found.words.end());
  found.words.erase(std::unique(found.words.begin(), found.words.end()), found.words.end());
  return found;
}

TerminalHooks terminal_hooks(Session& s) {
  // Both callbacks hold the session by reference, so it must outlive them.
  return {[&s] { return prompt_for(s); },
          [&s](std::string_view before_cursor) { return complete_input(s, before_cursor); }};
}

}  // namespace gridwork
