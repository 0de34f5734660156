// The statement compiler: the create and redimension prefixes, the token
// loop with its placement and adjacency checks, and the checks on the whole
// code string. The codes stay in source order; precedence is settled when
// they run.
#include "compiler/statement_compiler.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "compiler/compiled_statement.h"
#include "compiler/failed_create.h"
#include "compiler/lexicon.h"
#include "compiler/opcodes.h"
#include "compiler/scanner.h"
#include "compiler/special_forms.h"
#include "core/error.h"
#include "core/text.h"
#include "session.h"

namespace gridwork {

namespace {

// The prefixes of the statements that make or reshape an array, in lower case.
constexpr std::string_view create_prefixes[] = {"create array:", "create_array:",
                                                 "dimension array:", "dimension_array:"};
constexpr std::string_view redimension_prefixes[] = {"redimension array:", "redimension_array:"};

// Whether the text, trimmed and lower-cased, begins with one of the
// lower-case prefixes; compared in place, so that no statement pays for a
// copy. Trailing blanks cannot matter: every prefix ends in ':'.
bool starts_with_any(std::string_view text, std::span<const std::string_view> prefixes) {
  size_t start = 0;
  while (start < text.size() && is_white_space(static_cast<unsigned char>(text[start]))) ++start;
  text.remove_prefix(start);
  for (std::string_view prefix : prefixes) {
    if (text.size() >= prefix.size() &&
        std::equal(prefix.begin(), prefix.end(), text.begin(),
                   [](char p, char c) { return p == lower_case_of(c); })) {
      return true;
    }
  }
  return false;
}

// The name after the colon is checked here but left in place: the token
// loop reads it as the array that the create or redimension code waits on.
void compile_prefix(Session& s, CompileState& state, bool create) {
  size_t position = state.text.find(':') + 1;
  while (position < state.text.size() && is_white_space(static_cast<unsigned char>(state.text[position]))) {
    ++position;
  }
  state.position = position;
  std::string_view name = extract_name(s, state.text.substr(position));
  if (s.failed()) return;
  check_new_array_name(s, name);
  if (s.failed()) return;
  bool exists = s.variables.find_array(name) != nullptr;
  if (create && exists) {
    raise_error(s, ErrorCode::cannot_create_array, " because [%s] already exists",
                std::string(name).c_str());
    return;
  }
  state.codes.push_back(exists ? op_redimension : op_create);
}

// Once a special function call has closed at depth 0, nothing may follow it,
// except in an assignment, where it is one data item among others.
void check_special_placement(Session& s, const CompileState& state, char c) {
  if (state.special_count == 0 || state.depth != 0 || state.first_code() == op_assign) return;
  if (is_special_function(state.last_code()) && is_opening_bracket(c)) return;
  raise_error(s, ErrorCode::special_function_misplaced);
}

// A minus sign or an opening bracket may follow an operator, an opening
// bracket or a comma; no other operator may, nor a closing bracket.
void check_adjacency(Session& s, const CompileState& state) {
  uint8_t a = state.codes[state.codes.size() - 1];
  uint8_t b = state.codes[state.codes.size() - 2];
  if (!is_operator_code(b)) return;
  bool operator_after_operator = is_operator_code(a) && a != op_subtract && a != op_open;
  if (operator_after_operator || a == op_close) raise_error(s, ErrorCode::adjacent_operators);
}

// The leading arguments of a special function call must each be a single
// name, constant or number. The scan goes on after the codes it checked.
void check_special_syntax(Session& s, const std::vector<uint8_t>& codes) {
  for (size_t i = 0; i < codes.size(); ++i) {
    const SpecialForm* form = find_special_form(codes[i]);
    if (form == nullptr) continue;
    for (size_t k = 0; k < form->leading_codes(); ++k) {
      if (i + 1 + k >= codes.size() || codes[i + 1 + k] != form->leading_code(k)) {
        raise_error(s, form->syntax_error);
        return;
      }
    }
    i += form->leading_codes();
  }
}

char last_visible_character(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && is_white_space(static_cast<unsigned char>(text[end - 1]))) --end;
  return end > 0 ? text[end - 1] : '\0';
}

void check_whole_statement(Session& s, CompileState& state) {
  check_special_syntax(s, state.codes);
  if (s.failed()) return;
  if (is_operator_code(state.last_code())) {
    raise_error(s, ErrorCode::invalid_last_character, "[%c]", last_visible_character(state.text));
    return;
  }
  if (state.pending_separators == 0) {
    if (state.depth != 0) {
      raise_error(s, ErrorCode::unbalanced_brackets);
    } else if (state.shapes_array() && state.codes.size() < 3) {
      // The statement only named its array: there is nothing to run.
      state.codes.clear();
    }
    return;
  }
  // The number of data items of an assignment is checked when it runs.
  if (state.first_code() != op_assign) raise_error(s, ErrorCode::invalid_function_usage);
}

}  // namespace

std::vector<std::string_view> statement_prefixes() {
  std::vector<std::string_view> prefixes(std::begin(create_prefixes), std::end(create_prefixes));
  prefixes.insert(prefixes.end(), std::begin(redimension_prefixes), std::end(redimension_prefixes));
  return prefixes;
}

StatementPtr compile_statement(Session& s, std::string_view text) {
  clear_error(s);
  CompileState state;
  // The buffers of the last released statement are moved in with their
  // room, so that a statement like the one before allocates nothing.
  StatementPtr statement = std::move(s.spare_statement);
  if (statement == nullptr) statement = std::make_unique<CompiledStatement>();
  state.codes = std::move(statement->codes);
  state.operands = std::move(statement->operands);
  state.literals = std::move(statement->literals);
  // The statement ends at its first ';' (or a NUL byte), so that nothing
  // after it is read as a name.
  auto end = std::find_if(text.begin(), text.end(), [](char c) { return c == ';' || c == '\0'; });
  state.text = text.substr(0, static_cast<size_t>(end - text.begin()));

  if (starts_with_any(state.text, create_prefixes)) {
    compile_prefix(s, state, true);
  } else if (starts_with_any(state.text, redimension_prefixes)) {
    compile_prefix(s, state, false);
  }

  // Memory that runs out is a compile error like any other, so that a
  // failed create still takes away the array it had made.
  try {
    while (!s.failed() && state.position < state.text.size()) {
      char c = state.text[state.position];
      if (!is_white_space(static_cast<unsigned char>(c))) {
        check_special_placement(s, state, c);
        if (!s.failed()) translate_token(s, state);
        if (!s.failed() && state.codes.size() >= 2) check_adjacency(s, state);
      }
      ++state.position;
    }
    if (!s.failed()) check_whole_statement(s, state);
    // Room for the end code, taken while a failure can still be undone.
    state.codes.reserve(state.codes.size() + 1);
  } catch (const std::bad_alloc&) {
    raise_out_of_memory(s);
  }

  if (s.failed()) {
    remove_failed_create(s.variables, state.first_code(), state.operands);
    return nullptr;
  }
  if (state.target == nullptr && state.codes.empty()) return nullptr;
  // The closing bracket of the last special function call is dropped. A
  // call left open at the end of an assignment whose item count is off (the
  // only way past the bracket check) has no closing bracket, and its last
  // code may be the separator after its variable that the call's runner
  // relies on.
  if (state.special_count != 0 && state.depth == 0) state.codes.pop_back();

  statement->codes = std::move(state.codes);
  statement->codes.push_back(op_end);
  if (statement->codes.front() == op_element_assign) {
    for (uint8_t& code : statement->codes) {
      if (code == op_value_mark) {
        code = op_end;
        break;
      }
    }
  }
  statement->target = state.target;
  statement->operands = std::move(state.operands);
  statement->literals = std::move(state.literals);
  statement->special_code = state.special_code;
  return statement;
}

void release_statement(Session& s, StatementPtr& statement) {
  if (statement == nullptr) return;
  for (ArrayPtr& literal : statement->literals) free_array_record(s, std::move(literal));
  statement->codes.clear();
  statement->target = nullptr;
  statement->operands.clear();
  statement->literals.clear();
  statement->special_code = 0;
  s.spare_statement = std::move(statement);
}

}  // namespace gridwork
