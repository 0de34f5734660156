#include "statements/run_statement.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "compiler/compiled_statement.h"
#include "compiler/opcodes.h"
#include "compiler/statement_cache.h"
#include "compiler/statement_compiler.h"
#include "core/error.h"
#include "core/text.h"
#include "eval/block_loop.h"
#include "eval/run_piece.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "output/element_format.h"
#include "session.h"
#include "statements/assignment.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

constexpr const char* single_value_detail = "for column add (elements must = 1)";

// Only a statement of its own is kept by the statement cache, so that what
// an item of "print:" or a line of a column compiles never takes the place
// of a kept statement.
enum class Compile { kept, fresh };

// The one path from a text to its value. `use` runs the compiled statement
// and does with its value what the caller wants; a text that compiles to
// nothing, or fails to compile, is not used. Then, whatever failed, the
// statement goes back and the work matrices of its run are freed, in this
// order.
template <typename Use>
void run_text(Session& s, std::string_view text, Compile compile, Use use) {
  StatementPtr statement =
      compile == Compile::kept ? take_statement(s, text) : compile_statement(s, text);
  if (statement != nullptr && !s.failed()) use(*statement);
  if (compile == Compile::kept) {
    give_back_statement(s, statement);
  } else {
    release_statement(s, statement);
  }
  release_work_matrices(s);
}

// The name of the array that a compiled target text is when the text is a
// bare name; none without an error when it is anything else, and none with
// the error set for a bare name that cannot receive the sum.
std::optional<std::string> named_target(Session& s, const CompiledStatement& statement) {
  int other_codes = 0;
  bool bare_operand = false;
  for (const uint8_t* code = statement.code(); *code != op_end; ++code) {
    if (*code == op_open || *code == op_close) continue;
    ++other_codes;
    bare_operand = *code == op_operand;
  }
  if (other_codes != 1 || !bare_operand) return std::nullopt;
  // A number, a constant or a special variable cannot receive the sum.
  const ArrayRecord& array = *statement.operands.front();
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

}  // namespace

void run_statement(Session& s, std::string_view text) {
  run_text(s, text, Compile::kept, [&s](CompiledStatement& statement) {
    uint8_t first_code = statement.codes.empty() ? uint8_t{op_end} : statement.codes[0];
    if (statement.target != nullptr) {
      if (first_code == op_element_assign) {
        run_element_assignment(s, statement);
      } else {
        run_data_list_assignment(s, statement);
      }
      return;
    }
    ArrayRecord* result = run_statement_codes(s, statement);
    if (result != nullptr && !s.failed() && first_code != op_create &&
        first_code != op_redimension) {
      print_array(s, *result);
    }
  });
}

void print_item(Session& s, std::string_view item) {
  run_text(s, item, Compile::fresh, [&s](CompiledStatement& statement) {
    if (statement.target != nullptr) {
      raise_error(s, ErrorCode::assignment_in_print);
      return;
    }
    size_t cursor = 0;
    ArrayRecord* result = run_piece(s, statement.code(), statement.operands, cursor);
    if (s.failed()) return;
    if (result->element_count == 1) {
      double value = read_first_element(s, *result);
      if (!s.failed()) print_value(s, value);
    } else {
      print_line_end(s);
      print_array(s, *result);
    }
  });
}

void print_array(Session& s, ArrayRecord& record) {
  uint32_t count = record.element_count;
  uint64_t row = record.dimension_count >= 2 ? record.dimension_sizes[1] : 1;
  uint64_t plane = uint64_t{record.dimension_sizes[0]} * row;
  assert(row > 0 && plane > 0);  // every size is at least 1
  ElementHandle file = open_elements(s, record, AccessMode::read);
  if (!file.ok()) return;
  std::vector<double> block(std::min(count, block_elements));
  // Only a stop: a progress line would break into the printed rows.
  const auto stop_only = [&s](uint32_t) { return !interrupted(s); };
  const bool walked = for_each_block(0, count, stop_only, [&](uint32_t start, uint32_t length) {
    // The elements that a short read gave are printed before its error.
    const uint32_t read = file.read_some(start, block.data(), length);
    for (uint32_t k = 0; k < read; ++k) {
      print_value(s, block[k]);
      uint64_t printed = uint64_t{start} + k + 1;
      if (printed % row == 0) {
        print_line_end(s);
        if (printed < count && printed % plane == 0) print_line_end(s);
      }
    }
    if (read < length) {
      file.fail(AccessMode::read);
      return false;
    }
    return true;
  });
  if (!walked) return;
  file.close();
}

std::optional<std::string> find_target(Session& s, std::string_view argument) {
  std::string text(argument);
  cut_at_semicolon(text);
  if (text.find('=') != std::string::npos) {
    raise_error(s, ErrorCode::equals_in_column_add);
    return std::nullopt;
  }
  std::optional<std::string> target;
  run_text(s, text, Compile::fresh,
           [&](CompiledStatement& statement) { target = named_target(s, statement); });
  // Also when the text compiled to nothing.
  if (!target && !s.failed()) {
    trim(text);
    raise_error(s, ErrorCode::cannot_create_array, "[%s]", text.c_str());
  }
  return target;
}

void add_value(Session& s, std::string_view text, double& sum) {
  if (interrupted(s)) return;
  run_text(s, text, Compile::fresh, [&](CompiledStatement& statement) {
    ArrayRecord* result = run_statement_codes(s, statement);
    if (!s.failed() && result->element_count > 1) {
      raise_error(s, ErrorCode::too_much_data, "%s", single_value_detail);
    }
    if (s.failed()) return;
    double value = read_first_element(s, *result);
    if (!s.failed()) sum += value;
  });
  // A Ctrl-C that came after the line's last check point, while its work
  // matrices were freed say, is still the line's: the next read would take
  // it for one that came while no line was typed.
  if (!s.failed()) interrupted(s);
}

void hand_over_sum(Session& s, const std::optional<std::string>& target, double sum) {
  if (!target) {
    print_value(s, sum);
    print_line_end(s);
    return;
  }
  // Looked up again: the record is the variable list's, not ours to keep.
  if (ArrayRecord* array = s.variables.find_array(*target)) write_first_element(s, *array, sum);
}

}  // namespace gridwork
