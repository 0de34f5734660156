#pragma once
// The compiled form of one statement: codes in source order, the operands
// they draw on, the assignment target and the special function it holds.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "storage/array_record.h"

namespace gridwork {

struct Session;

// Operands in the order their tokens appear. Named arrays and special
// variables are shared with their owners; literals belong to the statement.
using OperandList = std::vector<ArrayRecord*>;

struct CompiledStatement {
  // The codes, ended by a NUL. An element assignment holds the subscript
  // part, a NUL, the value part and a final NUL.
  std::vector<uint8_t> codes;
  ArrayRecord* target = nullptr;  // first operand of an assignment; none otherwise
  OperandList operands;
  std::vector<ArrayPtr> literals; // owned literal operands (numbers, constants)
  uint16_t special_code = 0;      // the last special function met, or 0

  const uint8_t* code() const { return codes.data(); }
};

using StatementPtr = std::unique_ptr<CompiledStatement>;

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
