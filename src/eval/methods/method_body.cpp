// The tree is the one the one-pass evaluation builds, with the
// interpreter's own precedence and shape rules; its nodes are computed in
// the order in which the interpreter applies the operations, by the same
// formulas and checked routines, so that the reports come in the same
// order and a trap strikes at the same operation. A zero divisor raises
// the interpreter's error at the same point.
#include "eval/methods/method_body.h"

#include <algorithm>
#include <new>

#include "compiler/opcodes.h"
#include "core/error.h"
#include "eval/single_operation.h"
#include "eval/special_functions.h"
#include "eval/work_meter.h"
#include "numerics/checked_math.h"
#include "platform/interrupt.h"
#include "session.h"

namespace gridwork {

MethodBody::MethodBody(Session& s, ArrayRecord& variable, const uint8_t* code,
                       const OperandList& operands, size_t first)
    : s_(s), variable_(variable), code_(code), operands_(operands), first_(first) {
  if (variable.on_file() || variable.elements.empty()) return;
  // Memory that runs out for the tree costs only the tree.
  try {
    if (!build_fused_expression(code, operands, first, tree_)) return;
    values_.resize(tree_.nodes.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  const auto& nodes = tree_.nodes;
  by_tree_ = std::all_of(nodes.begin(), nodes.end(), [](const FusedNode& node) {
    return node.code != op_operand || node.operand->single_in_memory();
  });
}

double MethodBody::at(double x) {
  if (!by_tree_) return evaluate_at(s_, variable_, x, code_, operands_, first_);
  if (interrupt_pending() && interrupted(s_)) return 0.0;
  if (s_.failed()) return 0.0;
  variable_.elements[0] = x;
  return compute();
}

double MethodBody::compute() {
  const FusedNode* const nodes = tree_.nodes.data();
  const size_t count = tree_.nodes.size();
  double* const values = values_.data();
  for (size_t i = 0; i < count; ++i) {
    const FusedNode& node = nodes[i];
    if (node.code == op_operand) {
      values[i] = node.operand->elements[0];
      continue;
    }
    const double a = values[node.first];
    const double b = node.second < 0 ? 0.0 : values[node.second];
    const auto same_record = [&] {
      const ArrayRecord* dividend = nodes[node.first].operand;
      return dividend != nullptr && dividend == nodes[node.second].operand;
    };
    if (!single_operation(node.code, a, b, CheckedMaths{s_}, same_record, values[i])) {
      raise_error(s_, ErrorCode::divide_by_zero);
      return 0.0;
    }
    if (s_.failed()) return 0.0;
  }
  return values[count - 1];
}

}  // namespace gridwork
