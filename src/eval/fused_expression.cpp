// The builder follows the interpreter step for step: the same operator
// stack, the same moments at which an operator is applied, the same shape
// rules. Where the interpreter would raise an error the builder gives up,
// and the interpreter meets the error itself.
#include "eval/fused_expression.h"

#include "compiler/opcodes.h"
#include "core/limits.h"
#include "eval/element_formulas.h"

namespace gridwork {

namespace {

// Equal element counts are not enough: 2 by 3 and 3 by 2 differ, and so do a one-dimensional array
// of 6 and a 6 by 1 array.
bool same_shape(const ArrayRecord& left, const ArrayRecord& right) {
  if (left.dimension_count != right.dimension_count) return false;
  for (uint16_t d = 0; d < left.dimension_count; ++d)
    if (left.dimension_sizes[d] != right.dimension_sizes[d]) return false;
  return true;
}

// Nodes are only ever appended, and stack_ holds their indices, which stay valid when the vector
// grows. For A + B * 2 the operands become nodes 0, 1 and 2, the scaling node 3 with factor 2 and
// scaled array 1, and the sum node 4 over 0 and 3.
class Builder {
 public:
  Builder(const OperandList& operands, size_t cursor, FusedExpression& expression)
      : operands_(operands), cursor_(cursor), nodes_(expression.nodes) {}

  bool run(const uint8_t* code) {
    for (size_t i = 0; !ends_piece(code[i]); ++i)
      if (!run_code(code, i)) return false;
    while (!operators_.empty())
      if (!apply_top_operator()) return false;
    // An empty piece leaves no node and a piece with a missing operator leaves several; both are
    // refused.
    return stack_.size() == 1;
  }
  size_t cursor() const { return cursor_; }

 private:
  bool is_top(uint8_t code) const { return !operators_.empty() && operators_.back() == code; }

  bool push_operator(uint8_t code) {
    if (operators_.size() >= stack_limit) return false;
    operators_.push_back(code);
    return true;
  }
  bool push_node(const FusedNode& node) {
    if (stack_.size() >= stack_limit) return false;
    nodes_.push_back(node);
    stack_.push_back(static_cast<int32_t>(nodes_.size() - 1));
    return true;
  }
  bool pop_node(int32_t& node) {
    if (stack_.empty()) return false;
    node = stack_.back();
    stack_.pop_back();
    return true;
  }
  const FusedNode& node(int32_t index) const { return nodes_[static_cast<size_t>(index)]; }

  bool combine(uint8_t code, int32_t left, int32_t right) {
    // These references point into nodes_, which push_node may reallocate. Each new node is
    // complete before that call, so they must not be used after it.
    const FusedNode& l = node(left);
    const FusedNode& r = node(right);
    switch (code) {
      case op_add:
      case op_subtract:
        // There is no exception for a single value: a one-element operand beside a larger array
        // fails the shape test too.
        if (!same_shape(*l.shape, *r.shape)) return false;
        return push_node({code, left, right, nullptr, l.shape});
      case op_multiply: {
        // Only a scaling: two arrays make a matrix product.
        if (l.shape->dimension_count > 2 || r.shape->dimension_count > 2) return false;
        if (!l.single() && !r.single()) return false;
        // When both sides are single the left one is the factor, so the result takes the shape of
        // the right one.
        const bool left_is_factor = l.single();
        const int32_t factor = left_is_factor ? left : right;
        const int32_t scaled = left_is_factor ? right : left;
        return push_node({code, factor, scaled, nullptr, node(scaled).shape});
      }
      case op_divide:
        if (!r.single()) return false;
        return push_node({code, left, right, nullptr, l.shape});
      case op_power:
        if (!l.single() || !r.single()) return false;
        return push_node({code, left, right, nullptr, l.shape});
      default:
        return false;
    }
  }

  bool negate(int32_t operand) {
    return push_node({op_negate, operand, -1, nullptr, node(operand).shape});
  }

  bool apply_top_operator() {
    if (operators_.empty()) return false;
    const uint8_t code = operators_.back();
    operators_.pop_back();
    // An unclosed bracket is dropped.
    if (code == op_open) return true;
    // The right operand was pushed last and comes off first. A sign takes just this one.
    int32_t right = 0;
    if (!pop_node(right)) return false;
    if (code == op_negate) return negate(right);
    int32_t left = 0;
    if (!pop_node(left)) return false;
    return combine(code, left, right);
  }

  // Stops with the bracket or comma still on the stack. If neither is there, the operators run out
  // and apply_top_operator ends the loop with false.
  bool apply_to_bracket() {
    while (!is_top(op_open) && !is_top(op_comma))
      if (!apply_top_operator()) return false;
    return true;
  }

  // A sign is applied as soon as its operand is complete, before any operator that follows, so -2
  // ^ 2 is built as (-2) ^ 2, which is 4.
  bool apply_pending_signs() {
    while (is_top(op_negate)) {
      int32_t operand = 0;
      if (!pop_node(operand) || !negate(operand)) return false;
      operators_.pop_back();
    }
    return true;
  }

  // The arguments as the function library takes them off the stack.
  bool apply_function(uint8_t code) {
    operators_.pop_back();
    int32_t source = 0;
    int32_t value = -1;
    if (!takes_two_arguments(code)) {
      if (!pop_node(source)) return false;
    } else {
      int32_t second = 0;
      int32_t first = 0;
      if (!pop_node(second) || !pop_node(first)) return false;
      if (code == fn_arctan4 && (!node(first).single() || !node(second).single())) return false;
      if (code == fn_log_b && !node(first).single()) return false;
      if (code == fn_mod && !node(second).single()) return false;
      // fn_mod works on its first argument with the second as the single value. The other
      // functions of two arguments have it the other way round, so the logarithm's base, tested
      // above, comes first and the array second.
      source = code == fn_mod ? first : second;
      value = code == fn_mod ? second : first;
    }
    return push_node({code, source, value, nullptr, node(source).shape});
  }

  // In fn_mod(A + B, 2) the comma has already applied the sum. The close then drops the comma and
  // the bracket, finds the function beneath and takes 2 and the sum off the stack.
  bool close_group() {
    if (!apply_to_bracket()) return false;
    while (is_top(op_comma)) operators_.pop_back();
    // Only commas were left, so the closing bracket has no opening one.
    if (operators_.empty()) return false;
    operators_.pop_back();
    while (is_top(op_comma)) operators_.pop_back();
    if (!operators_.empty() && !is_operator_code(operators_.back()) &&
        operators_.back() != op_negate) {
      // Subscripts, sizes and the list functions are no element-wise work.
      if (!is_element_function(operators_.back())) return false;
      if (!apply_function(operators_.back())) return false;
    }
    // Signs come after the function, so a minus before a root negates the root and not its
    // argument.
    return apply_pending_signs();
  }

  bool run_code(const uint8_t* code, size_t i) {
    const uint8_t c = code[i];
    switch (c) {
      case op_subtract:
        // A minus at the start or after an operator is a sign. It is pushed without applying
        // anything, so in A * -2 the multiplication waits until 2 has been negated.
        if (i == 0 || is_operator_code(code[i - 1])) return push_operator(op_negate);
        [[fallthrough]];
      case op_add:
        // Everything back to the bracket or comma is applied first, so A - B - C becomes (A - B) -
        // C.
        while (!operators_.empty() && !is_top(op_open) && !is_top(op_comma))
          if (!apply_top_operator()) return false;
        return push_operator(c);
      case op_divide:
      case op_multiply:
        // A waiting sum stays on the stack, which gives these operators their precedence over it.
        while (is_top(op_power) || is_top(op_multiply) || is_top(op_divide))
          if (!apply_top_operator()) return false;
        return push_operator(c);
      case op_comma:
        // Applying the operators of the argument just ended leaves it as one node before the next
        // begins.
        return apply_to_bracket() && push_operator(c);
      case op_close:
        return close_group();
      case op_operand: {
        if (cursor_ >= operands_.size()) return false;
        ArrayRecord* operand = operands_[cursor_++];
        return push_node({op_operand, -1, -1, operand, operand}) && apply_pending_signs();
      }
      // A power applies nothing before it is pushed, so a chain groups from the right: 2 ^ 3 ^ 2
      // is 2 ^ 9.
      case op_power:
      case op_open:
        return push_operator(c);
      default:
        // The function waits below its opening bracket until close_group finds it there.
        return is_element_function(c) && push_operator(c);
    }
  }

  const OperandList& operands_;
  // A copy, so the caller's cursor does not move when the build fails.
  size_t cursor_;
  std::vector<FusedNode>& nodes_;
  std::vector<uint8_t> operators_;
  std::vector<int32_t> stack_;
};

}  // namespace

bool may_fuse(const uint8_t* code, const OperandList& operands, size_t cursor) {
  bool array = false;
  for (size_t i = 0; !ends_piece(code[i]); ++i) {
    const uint8_t c = code[i];
    if (c == op_operand) {
      if (cursor >= operands.size()) return false;
      // The cursor moves only until the first array is found. The bounds of later operands are
      // tested when the Builder takes them.
      array = array || operands[cursor++]->element_count > 1;
    } else if (!is_operator_code(c) && c != op_close && !is_element_function(c)) {
      return false;
    }
  }
  return array;
}

bool build_fused_expression(const uint8_t* code, const OperandList& operands, size_t cursor,
                            FusedExpression& expression) {
  // Node indices count from the start of the vector, so nodes of an earlier piece must go first.
  // After a failure the nodes built so far remain and operands_used is not set.
  expression.nodes.clear();
  Builder builder(operands, cursor, expression);
  if (!builder.run(code)) return false;
  expression.operands_used = builder.cursor() - cursor;
  return true;
}

}  // namespace gridwork
