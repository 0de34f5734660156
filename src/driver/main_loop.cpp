#include "driver/main_loop.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/text.h"
#include "driver/commands.h"
#include "driver/hints.h"
#include "driver/line_reader.h"
#include "driver/options.h"
#include "eval/evaluator.h"
#include "eval/work_matrices.h"
#include "session.h"
#include "statements/run_statement.h"

namespace gridwork {

void report_error(Session& s, uint32_t line_number) {
  if (s.error.code == ErrorCode::none) return;
  s.driver.error_reported = true;
  s.out.print("ERROR ON LINE %lu:\n", static_cast<unsigned long>(line_number));
  if (const char* text = error_text(s.error.code)) {
    s.out.print("%s%s.\n", text, s.error.detail.c_str());
  } else {
    s.out.print("Undefined error #%d detected.\n", static_cast<int>(s.error.code));
  }
  s.error.detail.clear();
}

namespace {

constexpr std::string_view banner_lines[] = {"GRIDWORK", "VERSION 1.01"};
constexpr size_t screen_centre = 40;  // half of an 80-column screen

void report_and_clear(Session& s, uint32_t line_number) {
  note_report(s);
  report_error(s, line_number);
  clear_error(s);
}

// Reads up to the first content line of a unit; blank lines before it
// belong to no statement, so a ';' on them completes nothing. Null at end
// of input.
const LineRecord* read_first_line(Session& s) {
  while (!s.driver.end) {
    const LineRecord* line = read_line(s);
    if (line == nullptr) return nullptr;
    s.driver.current_line = line->line_number;
    if (line->kind == LineKind::content || s.failed()) return line;
    s.driver.statement_complete = false;
  }
  return nullptr;
}

// Runs the statement that the unit's first line begins: gathers its
// continuation lines up to the ';' and runs it.
void run_gathered_statement(Session& s) {
  std::string& buffer = s.lines.statement_buffer;
  if (buffer.find(';') != std::string::npos) {
    cut_at_semicolon(buffer);
    s.driver.statement_complete = true;
  }
  s.driver.continuing = Continuing::statement;
  while (!s.driver.statement_complete && !s.driver.end && !s.failed() && !s.driver.line_discarded)
    read_line(s);
  s.driver.continuing = Continuing::nothing;
  if (!s.failed() && !s.driver.line_discarded) {
    cut_at_semicolon(buffer);
    note_statement(s, buffer);
    run_statement(s, buffer);
  }
}

// One pass of the main loop: one command or one statement, reported and
// ended.
void run_pass(Session& s) {
  if (s.failed()) report_and_clear(s, s.driver.current_line);
  s.driver.statement_complete = false;
  s.driver.line_discarded = false;
  const LineRecord* line = read_first_line(s);
  if (line != nullptr && !s.failed()) run_unit(s, line->text);
  if (s.failed()) report_and_clear(s, s.driver.current_line);
  offer_unit_hints(s);
  end_unit(s);
}

// Memory ran out in the middle of a unit: what the unit made goes, the
// report says why it stopped, and the run goes on with the next line. Lines
// of the unit not read yet are read as the start of a new one; a unit that
// had read none is reported with the number its first line will get.
// Nothing here allocates.
void end_unit_out_of_memory(Session& s) {
  release_work_matrices(s);
  raise_out_of_memory(s);
  report_and_clear(s, s.lines.unit_begun ? s.driver.current_line : s.lines.line_counter);
  end_unit(s);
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

void start_session(Session& s, std::span<char* const> arguments) {
  print_banner(s);
  reset_evaluator(s);
  s.driver.statement_complete = false;
  for (char* argument : arguments.subspan(std::min<size_t>(1, arguments.size()))) {
    if (option_of(argument) == Option::version) print_banner(s);
  }
}

void run_unit(Session& s, std::string_view first_line) {
  if (std::optional<CommandRecord> command = recognize_command(first_line)) {
    note_command(s, *command);
    dispatch_command(s, *command);
    return;
  }
  run_gathered_statement(s);
}

// No error is pending when the input ends: the line reader raises its one
// error on a line it gives back.
void run_main_loop(Session& s) {
  do {
    try {
      run_pass(s);
    } catch (const std::bad_alloc&) {
      end_unit_out_of_memory(s);
    }
  } while (!s.driver.end);
  shutdown(s);
}

void shutdown(Session& s) {
  if (s.failed()) report_and_clear(s, s.lines.line_counter);
  s.history.close();
  s.variables.delete_all_arrays();
  end_unit(s);
  // The run's files are gone when the run ends, the kept ones too.
  s.file_pool.clear();
}

}  // namespace gridwork
