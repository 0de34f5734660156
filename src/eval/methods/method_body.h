#pragma once
// The body of a numerical method, evaluated at the points the method
// chooses. A body made only of arithmetic and element-wise functions over
// single values in memory is turned once into the tree of its operations
// and computed from it at every point, with no stacks and no work matrices;
// any other body is run by the interpreter each time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compiler/compiled_statement.h"
#include "eval/fused_expression.h"

namespace gridwork {

struct Session;

class MethodBody {
 public:
  // The body at `code`, its operands from `first` on. It refers to the
  // operands' records: it is to live no longer than the method's call.
  MethodBody(Session& s, ArrayRecord& variable, const uint8_t* code, const OperandList& operands,
             size_t first);

  // Writes x into the variable and gives the body's value there, as
  // evaluate_at does: the same value, reports, traps and errors; 0.0 with
  // the error set.
  double at(double x);

  // Whether the tree serves, rather than the interpreter.
  bool by_tree() const { return by_tree_; }

 private:
  double compute();

  Session& s_;
  ArrayRecord& variable_;
  const uint8_t* code_;
  const OperandList& operands_;
  size_t first_;
  FusedExpression tree_;        // the body's operations, each after its operands
  bool by_tree_ = false;        // the tree serves: every operand a single value in memory
  std::vector<double> values_;  // by node, during a computation
};

}  // namespace gridwork
