// A method's body computed from its tree gives what the interpreter gives
// at every point: the same value, the same reports in the same order, the
// same error, and the variable set the same way.
#include "eval/methods/method_body.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>

#include "compiler/compiled_statement.h"
#include "compiler/statement_compiler.h"
#include "core/error.h"
#include "eval/special_functions.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {
namespace {

// A session with x, a 1 by 1 matrix m and a list v, and the body compiled
// as a statement of its own.
struct BodySession {
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err};
  ArrayRecord* x = nullptr;
  StatementPtr body;

  explicit BodySession(const std::string& text) {
    x = s.variables.insert_array(s, "x", 1, {1});
    write_first_element(s, *s.variables.insert_array(s, "m", 2, {1, 1}), 4);
    write_first_element(s, *s.variables.insert_array(s, "v", 1, {3}), 2);
    body = compile_statement(s, text);
  }
  ~BodySession() { release_statement(s, body); }

  std::string outcome(double value) {
    std::string text = std::to_string(std::bit_cast<uint64_t>(value)) + " error " +
                       std::to_string(static_cast<int>(s.error.code)) + s.error.detail +
                       " x " + std::to_string(read_first_element(s, *x)) + "\n" + out.str() +
                       err.str();
    clear_error(s);
    out.str("");
    err.str("");
    return text;
  }
};

TEST(MethodBodyTest, TheTreeGivesWhatTheInterpreterGivesAtEveryPoint) {
  struct Case {
    const char* body;
    bool by_tree;
  };
  const Case cases[] = {
      {"exp(x) * x + 1", true},
      {"-x ^ 2 * 3 - x / 4", true},
      {"x / x", true},
      {"1 / (x - 0.5)", true},
      {"sqrt(x) + ln(x) ^ 0.5", true},
      {"(x - 3) ^ -1 + 0 ^ x", true},
      {"mod(x, 0.75) - arctan4(1, x) + log_b(2, x)", true},
      {"x * m - m", true},
      {"arccos(x) * arcsin(x * 2) + hypcos(x) / cotan(x)", true},
      {"m * x + m", false},
      {"v[2] * x", false},
      {"x + v", false},
  };
  const double points[] = {-1, 0, 0.5, 2, 1e300};
  for (const Case& c : cases) {
    BodySession tree(c.body), interpreter(c.body);
    ASSERT_NE(tree.body, nullptr) << c.body;
    MethodBody body(tree.s, *tree.x, tree.body->code(), tree.body->operands, 0);
    // Where every array is on file, x is too, and the interpreter does all.
    EXPECT_EQ(body.by_tree(), c.by_tree && default_in_memory_limit > 0) << c.body;
    for (double point : points) {
      const double from_tree = body.at(point);
      const double from_interpreter =
          evaluate_at(interpreter.s, *interpreter.x, point, interpreter.body->code(),
                      interpreter.body->operands, 0);
      EXPECT_EQ(tree.outcome(from_tree), interpreter.outcome(from_interpreter))
          << c.body << " at " << point;
    }
  }
}

}  // namespace
}  // namespace gridwork
