#include "driver/column_add.h"

#include <optional>
#include <string>

#include "core/error.h"
#include "core/text.h"
#include "driver/line_reader.h"
#include "session.h"
#include "statements/run_statement.h"

namespace gridwork {

namespace {

// The next line that is not blank, cut at its first ';', as the current
// line; none at the end of the input. Each value line starts a statement
// buffer of its own, so its length is measured alone.
std::optional<std::string> next_value_line(Session& s) {
  end_unit(s);
  while (true) {
    const LineRecord* line = read_line(s);
    if (line == nullptr) return std::nullopt;
    if (line->kind == LineKind::blank) continue;
    s.driver.current_line = line->line_number;
    std::string text = line->text;
    cut_at_semicolon(text);
    if (text.find('=') != std::string::npos) raise_error(s, ErrorCode::equals_in_column_add);
    return text;
  }
}

bool is_end_line(std::string text) {
  trim(text);
  lower_case(text);
  return text.compare(0, column_end_keyword.size(), column_end_keyword) == 0;
}

// The lines read while one lives continue the column.
class ColumnOpen {
 public:
  explicit ColumnOpen(Session& s) : s_(s) { s_.driver.continuing = Continuing::column; }
  ColumnOpen(const ColumnOpen&) = delete;
  ColumnOpen& operator=(const ColumnOpen&) = delete;
  ~ColumnOpen() { s_.driver.continuing = Continuing::nothing; }

 private:
  Session& s_;
};

}  // namespace

void column_add(Session& s, std::optional<std::string_view> target_argument) {
  double sum = 0.0;
  std::optional<std::string> target;
  if (target_argument) {
    target = find_target(s, *target_argument);
    if (s.failed()) return;
  }
  {
    ColumnOpen open(s);
    // The end of the input ends the column as its end line would.
    for (std::optional<std::string> line = next_value_line(s); line && !s.failed();
         line = next_value_line(s)) {
      if (is_end_line(*line)) break;
      add_value(s, *line, sum);
      if (s.failed()) break;
    }
  }
  // A Ctrl-C at the prompt drops the column, and the target keeps its value.
  if (s.failed() || s.driver.line_discarded) return;
  hand_over_sum(s, target, sum);
}

}  // namespace gridwork
