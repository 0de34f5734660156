#pragma once
// The statement compiler: the text of one statement to its codes and
// operands, and the release of what it made.
#include <string_view>
#include <vector>

#include "compiler/compiled_statement.h"

namespace gridwork {

struct Session;

// Compiles one statement text (already cut at its ';'). Clears the error
// first. Gives nullptr with the error set on failure, and nullptr without an
// error when the statement compiled to nothing.
StatementPtr compile_statement(Session& s, std::string_view text);

// The prefixes of the create, dimension and redimension statements, in
// lower case.
std::vector<std::string_view> statement_prefixes();

// Frees the statement and its literals and leaves the pointer null; nothing
// for a null one. The session keeps the statement's buffers and records for
// the next compile.
void release_statement(Session& s, StatementPtr& statement);

}  // namespace gridwork
