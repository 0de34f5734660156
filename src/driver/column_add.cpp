#include "driver/column_add.h"

#include <optional>
#include <string>

#include "compiler/compiled_statement.h"
#include "compiler/opcodes.h"
#include "compiler/statement_compiler.h"
#include "core/error.h"
#include "core/text.h"
#include "driver/line_reader.h"
#include "eval/run_piece.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "output/element_format.h"
#include "session.h"
#include "statements/display_commands.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

constexpr const char* single_value_detail = "for column add (elements must = 1)";

// The array named by the argument of "add into:", which must be a bare name
// (brackets around it allowed) of a single-element array of the variable
// list. Gives its name, or none with the error set.
std::optional<std::string> find_target(Session& s, std::string_view argument) {
  std::string text(argument);
  cut_at_semicolon(text);
  if (text.find('=') != std::string::npos) {
    raise_error(s, ErrorCode::equals_in_column_add);
    return std::nullopt;
  }
  StatementPtr statement = compile_statement(s, text);
  if (s.failed()) return std::nullopt;
  int other_codes = 0;
  bool bare_operand = false;
  if (statement != nullptr) {
    for (const uint8_t* code = statement->code(); *code != op_end; ++code) {
      if (*code == op_open || *code == op_close) continue;
      ++other_codes;
      bare_operand = *code == op_operand;
    }
  }
  if (other_codes != 1 || !bare_operand) {
    trim(text);
    raise_error(s, ErrorCode::cannot_create_array, "[%s]", text.c_str());
    return std::nullopt;
  }
  // A number, a constant or a special variable cannot receive the sum.
  ArrayRecord& array = *statement->operands.front();
  if (!array.name || s.variables.find_array(*array.name) == nullptr) {
    raise_error(s, ErrorCode::constant_as_variable);
    return std::nullopt;
  }
  if (array.element_count > 1) {
    raise_error(s, ErrorCode::too_much_data, "%s", single_value_detail);
    return std::nullopt;
  }
  return array.name;
}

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

// Compiles and evaluates one value line and adds its value to the sum.
void add_value(Session& s, const std::string& text, double& sum) {
  StatementPtr statement = compile_statement(s, text);
  if (s.failed() || statement == nullptr) return;
  ArrayRecord* result = run_statement_codes(s, *statement);
  if (!s.failed() && result->element_count > 1) {
    raise_error(s, ErrorCode::too_much_data, "%s", single_value_detail);
  }
  if (!s.failed()) {
    double value = read_first_element(s, *result);
    if (!s.failed()) sum += value;
  }
  release_statement(s, statement);
  release_work_matrices(s);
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
      if (is_end_line(*line) || interrupted(s)) break;
      add_value(s, *line, sum);
      // A Ctrl-C that came after the line's last check point, while its
      // work matrices were freed say, is still the line's: the next read
      // would take it for one that came while no line was typed.
      if (s.failed() || interrupted(s)) break;
    }
  }
  // A Ctrl-C at the prompt drops the column, and the target keeps its value.
  if (s.failed() || s.driver.line_discarded) return;

  if (!target) {
    print_value(s, sum);
    print_line_end(s);
    return;
  }
  // Looked up again: the record is the variable list's, not ours to keep.
  if (ArrayRecord* array = s.variables.find_array(*target)) write_first_element(s, *array, sum);
}

}  // namespace gridwork
