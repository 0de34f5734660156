#pragma once
// The compiled statements kept by their text, so that a script that says the
// same statement again does not compile it again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "compiler/compiled_statement.h"

namespace gridwork {

// A text may be kept in any way of the set its hash picks; a new one takes
// the way used least recently.
inline constexpr size_t statement_cache_sets = 16;
inline constexpr size_t statement_cache_ways = 4;

struct CachedStatement {
  std::string text;         // the statement text it was compiled from; empty for none
  size_t hash = 0;          // the text's hash, compared before the text
  uint64_t generation = 0;  // the variable list's generation when it was compiled
  uint64_t last_use = 0;    // the cache's use count when it was last compiled or given
  StatementPtr statement;   // owned; none while the way is empty or its statement runs
};

using StatementCacheSet = std::array<CachedStatement, statement_cache_ways>;

struct StatementCache {
  std::array<StatementCacheSet, statement_cache_sets> sets;
  uint64_t uses = 0;  // statements compiled or given so far
  CachedStatement* lent = nullptr;  // the way whose statement is out running, to be given back
};

}  // namespace gridwork
