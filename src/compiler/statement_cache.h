#pragma once
// Compiling a statement once for as long as its compiled form holds.
//
// A compile reads the text, the fixed tables of the lexicon, the special
// variables (made once for the run) and the variable list: which names are
// arrays, of what shape. Its only lasting effect is to add the arrays it
// names that do not exist yet. So while the list's generation stays what it
// was at the end of a compile, the same text compiles to the same codes and
// operands, and the kept statement is given again instead.
#include <string_view>

#include "compiler/compiled_statement.h"

namespace gridwork {

struct Session;

// The compiled statement of the text, as compile_statement gives it: the
// kept one when it still holds (the error cleared), else a fresh compile.
// The caller runs it and hands it back to give_back_statement.
StatementPtr take_statement(Session& s, std::string_view text);

// Keeps the statement that take_statement gave last, or releases it when it
// is not to be kept; leaves the pointer null.
void give_back_statement(Session& s, StatementPtr& statement);

}  // namespace gridwork
