#pragma once
// Recognising a token and translating it are one step: each token appends
// its codes and operands to the compile state as it is read.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "storage/array_record.h"
#include "compiler/compiled_statement.h"
#include "compiler/opcodes.h"

namespace gridwork {

struct Session;

struct CompileState {
  std::string_view text;           // the statement, ending before its ';'
  size_t position = 0;             // index of the current character of text
  std::vector<uint8_t> codes;      // the code string so far, without its NUL
  int depth = 0;                   // +1 at each opening bracket, -1 at each closing one
  int16_t pending_separators = 0;  // commas still expected; wraps as a 16-bit count
  uint16_t special_count = 0;      // special functions met and not closed off by an item separator
  uint16_t special_code = 0;       // code of the last special function met, or 0
  uint16_t equals_count = 0;       // '=' accepted so far (0 or 1)
  ArrayRecord* target = nullptr;   // the array an assignment stores into, set at '='
  OperandList operands;            // in the order their tokens appear
  std::vector<ArrayPtr> literals;  // owned numbers and constants among the operands

  // 0 while the code string is empty.
  uint8_t first_code() const { return codes.empty() ? uint8_t{0} : codes.front(); }
  uint8_t last_code() const { return codes.empty() ? uint8_t{0} : codes.back(); }
  // A create, dimension or redimension statement.
  bool shapes_array() const { return first_code() == op_create || first_code() == op_redimension; }
};

struct ScannedName {
  std::string_view name;         // at most 21 characters, trimmed; a view into the text
  bool bracket_follows = false;  // ( [ or { after optional white space
};

// Translates the token at the position (not white space) and leaves the
// position on its last character. Returns at once after an error.
void translate_token(Session& s, CompileState& state);

// The decimal number at the position; the position is left on the last
// character of the token. Error 18 for an exponent without digits.
double scan_number(Session& s, std::string_view text, size_t& position);

// The name at the position; the position is left on the next token (or the
// end of text), past the whole typed name and any white space after it.
ScannedName scan_name(Session& s, std::string_view text, size_t& position);

// Appends the named array to the operands: a special variable (any letter
// case), else the array of exactly that name, else a new single-element
// array holding 0, which stays even if the statement later fails.
void reference_array(Session& s, CompileState& state, std::string_view name);

}  // namespace gridwork
