#include "driver/hints.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "compiler/lexicon.h"
#include "core/error.h"
#include "core/reference_paths.h"
#include "core/text.h"
#include "driver/column_add.h"
#include "driver/commands.h"
#include "driver/expression_text.h"
#include "session.h"
#include "storage/special_variables.h"

namespace gridwork {

namespace {

enum class Moment {
  line_read,   // a line was read; the hint comes before the next prompt
  unit_ended,  // a unit ran and was reported; the hint follows its output
};

// What a hint may look at.
struct Scene {
  Session& s;
  const LineRecord* line;  // at line_read: the line read
  bool asks_for_help;      // at line_read: the line is a request for help
  const HintFacts& unit;   // at unit_ended: what the unit ran and what it reported
};

struct Hint {
  Moment moment;
  std::optional<std::string> (*text)(const Scene&);  // none when the hint does not fire
};

std::string normalised(std::string_view line_text) {
  std::string line(line_text.substr(0, line_text.find(';')));
  trim(line);
  lower_case(line);
  return line;
}

bool asks_for_help(const LineRecord& line) {
  std::string words = normalised(line.text);
  return words == "help" || words == "?";
}

// A line that someone would type to leave, to ask or to run a command.
bool is_keyword_line(const Scene& scene) {
  return scene.asks_for_help || recognize_command(scene.line->text).has_value();
}

bool is_new(const Scene& scene, const std::string& name) {
  const std::vector<std::string>& names = scene.unit.new_names;
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The function names nearest to a word, letter case aside; none when the
// nearest is further than `most` edits away.
std::vector<std::string_view> nearest_functions(std::string word, size_t most) {
  lower_case(word);
  std::vector<std::string_view> nearest;
  size_t best = most;
  for (std::string_view name : function_names()) {
    size_t distance = edit_distance(word, name);
    if (distance > best) continue;
    if (distance < best) {
      best = distance;
      nearest.clear();
    }
    nearest.push_back(name);
  }
  return nearest;
}

// "a", "a or b", "a, b or c".
std::string either(const std::vector<std::string_view>& words, std::string_view suffix = "") {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
    text += suffix;
  }
  return text;
}

std::string formatted(const char* format, double first, double second, double third) {
  char text[160];
  std::snprintf(text, sizeof text, format, first, second, third);
  return text;
}

using HintText = std::optional<std::string>;

// -x^2 is (-x)^2: the sign is applied to its operand at once.
HintText signed_power_hint(const Scene& scene) {
  std::optional<SignedPower> power = signed_power(scene.unit.expressions);
  if (!power) return std::nullopt;
  const std::string& x = power->operand;
  const std::string& n = power->exponent;
  return "-" + x + "^" + n + " is (-" + x + ")^" + n + " here; write -(" + x + "^" + n +
         ") to negate the power";
}

// The numerical methods gave up: the settings that bound them.
HintText iteration_limit_hint(const Scene& scene) {
  if (scene.unit.reported != ErrorCode::iteration_limit) return std::nullopt;
  double iterations = special_value(scene.s, *scene.s.specials.max_iterations);
  double tolerance = special_value(scene.s, *scene.s.specials.tolerance);
  return formatted("_max_iterations is %g, _tolerance %g; allow more iterations "
                   "(_max_iterations = %g;) or loosen _tolerance",
                   iterations, tolerance, std::max(iterations, 1.0) * 100);
}

HintText help_hint(const Scene& scene) {
  if (!scene.asks_for_help) return std::nullopt;
  return "the reference is " + std::string(reference_path) + ", examples in " +
         std::string(examples_path) + ", and man gridwork";
}

// A command or a request for help typed while a statement is open is
// statement text.
bool continues_open_statement(const Scene& scene) {
  if (scene.line->text.find(';') != std::string::npos) return false;
  switch (scene.s.driver.continuing) {
    case Continuing::statement:
      return is_keyword_line(scene);
    case Continuing::nothing:
      return scene.asks_for_help;  // not a command: it begins a statement
    case Continuing::column:
      return false;
  }
  return false;
}

HintText open_statement_hint(const Scene& scene) {
  if (!continues_open_statement(scene)) return std::nullopt;
  uint32_t first = scene.s.driver.continuing == Continuing::nothing ? scene.line->line_number
                                                                    : scene.s.driver.current_line;
  return "the statement begun on line " + std::to_string(first) +
         " is still open; end it with ';' or drop it with Ctrl-C";
}

// The same inside a column of values, whose lines are all values.
HintText open_column_hint(const Scene& scene) {
  if (scene.s.driver.continuing != Continuing::column || !is_keyword_line(scene))
    return std::nullopt;
  return "the column of values is still open; end it with " + std::string(column_end_keyword) +
         " or drop it with Ctrl-C";
}

// A bracket after a name that is neither a function nor an array makes the
// name a new variable and subscripts it: almost always a mistyped function.
HintText bracketed_unknown_hint(const Scene& scene) {
  auto typed = std::find_if(
      scene.unit.names.begin(), scene.unit.names.end(),
      [&](const TypedName& name) { return name.bracket_follows && is_new(scene, name.name); });
  if (typed == scene.unit.names.end()) return std::nullopt;
  const std::string& name = typed->name;
  std::vector<std::string_view> nearest = nearest_functions(name, 2 + name.size() / 4);
  std::string text = "[" + name + "] is neither a function nor an array";
  if (!nearest.empty()) return text + "; did you mean " + either(nearest) + "?";
  return text + "; make an array with create array: " + name + "[...];";
}

// A statement whose first word, not followed by a bracket, is close to a
// function's name: the function was meant, and a new variable was made.
HintText mistyped_call_hint(const Scene& scene) {
  if (scene.unit.names.empty()) return std::nullopt;
  const TypedName& typed = scene.unit.names.front();
  if (!typed.first || typed.bracket_follows || typed.assigned || !is_new(scene, typed.name))
    return std::nullopt;
  std::string word = typed.name.substr(0, typed.name.find_first_of(" \t"));
  if (word.size() < 3) return std::nullopt;
  std::vector<std::string_view> nearest = nearest_functions(word, word.size() < 7 ? 1 : 2);
  if (nearest.empty()) return std::nullopt;
  return "[" + typed.name + "] is a new variable, not a function call; did you mean " +
         either(nearest, "(...)") + "?";
}

// A name first met on the left of '=' is made with one element: the name in
// a "Too much data for array [w]" report, when the unit made w.
HintText overfilled_new_array_hint(const Scene& scene) {
  const std::string& detail = scene.unit.detail;
  if (scene.unit.reported != ErrorCode::too_much_data || detail.size() < 2 ||
      detail.front() != '[' || detail.back() != ']')
    return std::nullopt;
  std::string name = detail.substr(1, detail.size() - 2);
  if (!is_new(scene, name)) return std::nullopt;
  return "[" + name + "] was just made with one element; a result needs an array of its "
         "shape first: create array: " + name + "[...];";
}

constexpr Hint hint_table[] = {
    {Moment::unit_ended, signed_power_hint},
    {Moment::unit_ended, iteration_limit_hint},
    {Moment::line_read, help_hint},
    {Moment::line_read, open_statement_hint},
    {Moment::line_read, open_column_hint},
    {Moment::unit_ended, bracketed_unknown_hint},
    {Moment::unit_ended, mistyped_call_hint},
    {Moment::unit_ended, overfilled_new_array_hint},
};

// After the answers it comments on, which are written out first.
void show(Session& s, const std::string& text) {
  s.out.flush();
  s.reports << "hint: " << text << '\n';
  s.reports.flush();
}

// A hint that cannot be put together for want of memory is left out: it
// must not turn into an error of the unit.
void offer(Session& s, const LineRecord* line, Moment moment) {
  try {
    const Scene scene{s, line, line != nullptr && asks_for_help(*line), s.driver.hint_facts};
    for (const Hint& hint : hint_table) {
      if (hint.moment != moment) continue;
      if (HintText text = hint.text(scene)) show(s, *text);
    }
  } catch (const std::bad_alloc&) {
  }
}

// Memory that runs out here costs the unit its hints, never its run.
template <typename Expressions>
void note_expressions(Session& s, Expressions expressions) {
  if (!s.driver.hints) return;
  HintFacts& facts = s.driver.hint_facts;
  try {
    facts.expressions = expressions();
    facts.names = typed_names(facts.expressions);
    facts.new_names.clear();
    for (const TypedName& typed : facts.names) {
      std::string lower = typed.name;
      lower_case(lower);
      bool known = typed.name.empty() ||
                   (typed.bracket_follows ? find_function(lower) != nullptr
                                          : find_constant(lower) != nullptr) ||
                   find_special_variable(s, typed.name) != nullptr ||
                   s.variables.find_array(typed.name) != nullptr;
      if (!known) facts.new_names.push_back(typed.name);
    }
  } catch (const std::bad_alloc&) {
    facts.expressions.clear();
    facts.names.clear();
    facts.new_names.clear();
  }
}

}  // namespace

void offer_line_hints(Session& s, const LineRecord& line) {
  if (s.driver.hints) offer(s, &line, Moment::line_read);
}

void note_statement(Session& s, std::string_view text) {
  note_expressions(s, [text] { return std::string(text); });
}

void note_command(Session& s, const CommandRecord& command) {
  note_expressions(s, [&command] { return expression_text(command); });
}

void note_report(Session& s) {
  if (!s.driver.hints) return;
  s.driver.hint_facts.reported = s.error.code;
  s.driver.hint_facts.detail.assign(s.error.detail);
}

void offer_unit_hints(Session& s) {
  if (!s.driver.hints) return;
  HintFacts& facts = s.driver.hint_facts;
  offer(s, nullptr, Moment::unit_ended);
  facts.expressions.clear();
  facts.names.clear();
  facts.new_names.clear();
  facts.reported = ErrorCode::none;
  facts.detail.clear();
}

}  // namespace gridwork
