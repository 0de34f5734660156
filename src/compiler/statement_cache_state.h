#pragma once
// The compiled statements kept by their text, so that a script that says the
// same statement again does not compile it again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "compiler/compiled_statement.h"

namespace gridwork {

// A slot holds the last statement whose text hashed to it.
inline constexpr size_t statement_cache_slots = 64;

struct CachedStatement {
  std::string text;         // the statement text it was compiled from
  uint64_t generation = 0;  // the variable list's generation when it was compiled
  StatementPtr statement;   // owned; none while the slot is empty or its statement is running
};

struct StatementCache {
  std::array<CachedStatement, statement_cache_slots> slots;
};

}  // namespace gridwork
