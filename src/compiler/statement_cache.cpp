#include "compiler/statement_cache.h"

#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "compiler/opcodes.h"
#include "compiler/statement_compiler.h"
#include "core/error.h"
#include "session.h"

namespace gridwork {

namespace {

// A create or redimension statement compiles by whether its array exists
// and changes that when it runs: it is compiled afresh every time.
bool may_keep(const CompiledStatement& statement) {
  return statement.codes.front() != op_create && statement.codes.front() != op_redimension;
}

// A kept statement holds on to the buffers and literal records that its
// release would have left for the next compile. Fresh ones of the same room
// take their place, so that what compiles next (a print: item as much as a
// statement) allocates no more than it did with nothing kept. They are made
// here, before the statement runs, where running out of memory only means
// that it is not kept.
void replace_spares(Session& s, const CompiledStatement& kept) {
  if (s.spare_statement == nullptr) {
    auto spare = std::make_unique<CompiledStatement>();
    spare->codes.reserve(kept.codes.capacity());
    spare->operands.reserve(kept.operands.capacity());
    spare->literals.reserve(kept.literals.capacity());
    s.spare_statement = std::move(spare);
  }
  // The session holds room for every spare record from the start.
  for (size_t i = 0; i < kept.literals.size() && s.spare_records.size() < max_spare_records; ++i) {
    s.spare_records.push_back(std::make_unique<ArrayRecord>());
  }
}

}  // namespace

StatementPtr take_statement(Session& s, std::string_view text) {
  StatementCache& cache = s.statement_cache;
  cache.lent = nullptr;
  const size_t hash = std::hash<std::string_view>{}(text);
  StatementCacheSet& set = cache.sets[hash % statement_cache_sets];
  // The way that holds the text, else the one used least recently.
  CachedStatement* way = &set.front();
  bool found = false;
  for (CachedStatement& candidate : set) {
    if (candidate.hash == hash && candidate.text == text) {
      way = &candidate;
      found = true;
      break;
    }
    if (candidate.last_use < way->last_use) way = &candidate;
  }
  if (found && way->statement != nullptr && way->generation == s.variables.generation()) {
    clear_error(s);
    way->last_use = ++cache.uses;
    cache.lent = way;
    return std::move(way->statement);
  }
  StatementPtr statement = compile_statement(s, text);
  if (statement == nullptr || !may_keep(*statement)) return statement;
  release_statement(s, way->statement);
  way->text.clear();
  way->hash = hash;
  // The generation after the compile, which may have made arrays: the
  // statement was compiled against the list as it is now.
  way->generation = s.variables.generation();
  way->last_use = ++cache.uses;
  try {
    replace_spares(s, *statement);
    way->text.assign(text);
    cache.lent = way;
  } catch (const std::bad_alloc&) {
    way->text.clear();
  }
  return statement;
}

void give_back_statement(Session& s, StatementPtr& statement) {
  CachedStatement* way = std::exchange(s.statement_cache.lent, nullptr);
  if (statement == nullptr) return;
  if (way != nullptr && way->statement == nullptr) {
    way->statement = std::move(statement);
  } else {
    release_statement(s, statement);
  }
}

}  // namespace gridwork
