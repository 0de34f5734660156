#include "driver/main_loop.h"

#include <string>
#include <string_view>

#include "compiler/compiled_statement.h"
#include "compiler/opcodes.h"
#include "core/text.h"
#include "driver/commands.h"
#include "driver/error_report.h"
#include "driver/line_reader.h"
#include "eval/special_functions.h"
#include "session.h"
#include "statements/assignment.h"
#include "statements/display_commands.h"
#include "statements/run_statement.h"

namespace gridwork {

namespace {

constexpr std::string_view banner_lines[] = {"GRIDWORK", "VERSION 1.01"};
constexpr size_t screen_centre = 40;  // half of an 80-column screen

void report_and_clear(Session& s, uint32_t line_number) {
  report_error(s, line_number);
  s.error.code = 0;
}

// Reads up to the first content line of a unit; blank lines before it
// belong to no statement, so a ';' on them completes nothing. Null at end
// of input.
const LineRecord* read_first_line(Session& s) {
  while (!s.driver.end) {
    const LineRecord* line = read_line(s);
    if (line == nullptr) return nullptr;
    s.driver.current_line = line->line_number;
    if (line->kind == content_line || s.failed()) return line;
    s.driver.statement_complete = false;
  }
  return nullptr;
}

// Runs the statement of the unit whose first line is read and is not a
// command: gathers its continuation lines up to the ';' and runs it.
void run_gathered_statement(Session& s) {
  std::string& buffer = s.lines.statement_buffer;
  if (buffer.find(';') != std::string::npos) {
    cut_at_semicolon(buffer);
    s.driver.statement_complete = true;
  }
  if (s.driver.end) return;
  s.driver.continuing = Continuing::statement;
  while (!s.driver.statement_complete && !s.driver.end && !s.failed() && !s.driver.line_discarded)
    read_line(s);
  s.driver.continuing = Continuing::nothing;
  if (!s.failed() && !s.driver.line_discarded) {
    cut_at_semicolon(buffer);
    run_statement(s);
  }
}

}  // namespace

void print_banner(Session& s) {
  s.out.write_console("\n\n\n");
  for (std::string_view line : banner_lines) {
    s.out.write_console(std::string(screen_centre - line.size() / 2, ' '));
    s.out.write_console(line);
    s.out.write_console("\n");
  }
  s.out.write_console("\n\n\n");
}

void run_main_loop(Session& s) {
  while (true) {
    if (s.failed()) report_and_clear(s, s.driver.current_line);
    s.driver.statement_complete = false;
    s.driver.line_discarded = false;
    const LineRecord* line = read_first_line(s);
    if (line != nullptr && !s.failed()) {
      std::optional<CommandRecord> command = recognize_command(s, line->text);
      if (command) {
        s.driver.last_command_type = dispatch_command(s, *command);
        free_line_list(s);
        if (s.failed() || !s.driver.end) continue;
        break;
      }
      run_gathered_statement(s);
    } else if (s.driver.end) {
      break;
    }
    if (s.failed()) report_and_clear(s, s.driver.current_line);
    free_line_list(s);
    if (s.driver.end) break;
  }
  shutdown(s);
}

void shutdown(Session& s) {
  if (s.failed()) report_and_clear(s, s.lines.line_counter);
  s.history.close();
  s.variables.delete_all_arrays();
  free_line_list(s);
}

}  // namespace gridwork
