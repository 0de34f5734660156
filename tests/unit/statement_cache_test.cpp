// Kept statements: a statement said again after a change to the arrays it
// may depend on must run as if it had never been seen, and one said again
// after nothing of the kind is the kept one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compiler/statement_cache_state.h"
#include "core/error.h"
#include "driver/main_loop.h"
#include "session.h"
#include "test_session.h"

namespace gridwork {
namespace {

// A session that runs units of work one at a time, as the main loop does,
// and keeps everything they print.
struct ScriptSession : TestSession {
  void units(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) unit(text);
  }
  const CachedStatement* kept(const std::string& text) const {
    for (const StatementCacheSet& set : s.statement_cache.sets) {
      for (const CachedStatement& way : set) {
        if (way.statement != nullptr && way.text == text) return &way;
      }
    }
    return nullptr;
  }
};

enum class Entry {
  fresh,     // kept and still holding: it is given again
  stale,     // kept, but the arrays have changed since: compiled afresh
  not_kept,  // never kept: a failed compile, a create or redimension
};

struct Case {
  const char* name;
  std::vector<std::string> before;  // units run first
  std::string statement;            // said before and after the change
  std::vector<std::string> change;  // units run in between
  Entry entry;                      // what the cache holds when it is said again
};

// The statement texts as the line reader leaves them: cut before the ';'.
const Case cases[] = {
    {"nothing changed", {"x = 2"}, "x + 1", {"print: x"}, Entry::fresh},
    {"a value assigned", {"x = 2"}, "x * 3", {"x = 5"}, Entry::fresh},
    {"the array deleted", {"x = 2"}, "x + 1", {"delete array: x"}, Entry::stale},
    {"every array deleted", {"x = 2", "y = 3"}, "x + y", {"delete all arrays."}, Entry::stale},
    {"the array made again bigger", {}, "y + 1",
     {"delete array: y", "create array: y[3]", "y = 1, 2, 3"}, Entry::stale},
    {"a subscripted name made on the spot, then an array of three", {}, "f[2]",
     {"delete array: f", "create array: f[3]", "f = 4, 5, 6"}, Entry::stale},
    {"fewer dimensions", {"create array: m[2, 2]", "m = 1, 2, 3, 4"}, "m[1, 2]",
     {"redimension array: m[4]"}, Entry::stale},
    {"more dimensions", {"create array: v[4]", "v = 1, 2, 3, 4"}, "v[3]",
     {"redimension array: v[2, 2]"}, Entry::stale},
    {"more elements to assign", {"create array: w[2]"}, "w = 1, 2",
     {"redimension array: w[3]"}, Entry::stale},
    {"an element outside the new shape", {"create array: e[3]"}, "e[3] = 5",
     {"redimension array: e[2]"}, Entry::stale},
    {"another array made", {"x = 2"}, "x - 1", {"z = 7"}, Entry::stale},
    {"an array named like a function", {}, "sin(1) + abs", {"delete array: abs", "create array: sin[2]"},
     Entry::stale},
    {"a special variable set", {"x = 1"}, "derivative_1(x, x^3)", {"_der_delta = 0.25"},
     Entry::fresh},
    {"the display scale set", {"x = 1"}, "x / 3", {"_scale 9 4"}, Entry::fresh},
    {"a root found by changing its variable", {"x = 1"}, "root_secant(x, 0, 2, x^2 - 2)",
     {"print: x"}, Entry::fresh},
    {"a number as the variable of a method", {}, "integ_a_simpson(2, 0, 1, 2)", {}, Entry::fresh},
    {"a statement that fails when it runs", {"create array: a[3]"}, "a[9]", {}, Entry::fresh},
    {"a statement that fails to compile", {"x = 2"}, "x +", {}, Entry::not_kept},
    {"a create", {}, "create array: c[2]", {"delete array: c"}, Entry::not_kept},
    {"a redimension", {"create array: r[2]"}, "redimension array: r[3]", {}, Entry::not_kept},
};

// Every statement is run twice: once as the case says, and once with the
// second saying spelled with a blank before its end, a text never seen
// before, which compiles to the same and is compiled afresh. The two runs
// must print the same.
TEST(StatementCache, AStatementSaidAgainRunsAsIfCompiledAfresh) {
  for (const Case& c : cases) {
    ScriptSession kept, fresh;
    for (ScriptSession* run : {&kept, &fresh}) {
      run->units(c.before);
      run->unit(c.statement);
      run->units(c.change);
    }
    const CachedStatement* slot = kept.kept(c.statement);
    switch (c.entry) {
      case Entry::fresh:
        ASSERT_NE(slot, nullptr) << c.name;
        EXPECT_EQ(slot->generation, kept.s.variables.generation()) << c.name;
        break;
      case Entry::stale:
        ASSERT_NE(slot, nullptr) << c.name;
        EXPECT_NE(slot->generation, kept.s.variables.generation()) << c.name;
        break;
      case Entry::not_kept:
        EXPECT_EQ(slot, nullptr) << c.name;
        break;
    }
    kept.unit(c.statement);
    fresh.unit(c.statement + " ");
    EXPECT_EQ(kept.out.str(), fresh.out.str()) << c.name;
    EXPECT_EQ(kept.err.str(), fresh.err.str()) << c.name;
  }
}

// A kept statement is given again as it is: it takes no buffer or record
// from the session's spares.
TEST(StatementCache, AFreshEntryIsGivenAgainWithoutACompile) {
  ScriptSession run;
  run.unit("x = 2");
  run.unit("x * 2 + 1");
  const CachedStatement* slot = run.kept("x * 2 + 1");
  ASSERT_NE(slot, nullptr);
  const CompiledStatement* statement = slot->statement.get();
  const CompiledStatement* spare = run.s.spare_statement.get();
  const size_t spare_records = run.s.spare_records.size();
  run.unit("x * 2 + 1");
  EXPECT_EQ(slot->statement.get(), statement);
  EXPECT_EQ(run.s.spare_statement.get(), spare);
  EXPECT_EQ(run.s.spare_records.size(), spare_records);
  EXPECT_EQ(run.out.str(), " 5             \n 5             \n");
}

}  // namespace
}  // namespace gridwork
