// The one pass of an element-wise piece. The maths reports come operator
// by operator over the whole array, and a trap ends the run at its
// element, so a pass that computes all operators for one block before the
// next cannot give either in its order. The pass therefore runs with the
// traps masked and reports nothing: at the first element that would
// report, raise a trapped flag or meet a zero divisor it is given up, its
// result with it, and the piece is evaluated operator by operator, which
// gives the reports, the trap or the error in their order. No array has
// been written by then: the pass writes only its own work matrix.
//
// A read of an operand that fails part way, or an operand that does not
// open, is given up for the same reason: the operators before the one that
// reads the operand still owe their reports over whole arrays. The failure
// is kept at its element for the evaluation that follows, which meets it
// there after those reports.
//
// Memory stays at a fixed number of blocks: one for each array operand and
// one for each intermediate result the tree holds at once, for each thread
// of a large array's pass, the calling one among them, in rooms that each
// thread keeps for its next passes (eval/element_threads.h).
#include "eval/fused_pass.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "compiler/opcodes.h"
#include "eval/block_arithmetic.h"
#include "eval/element_formulas.h"
#include "eval/element_threads.h"
#include "eval/fused_expression.h"
#include "eval/single_operation.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "numerics/checked_math.h"
#include "platform/fp_traps.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

// Operand and result blocks held at once (2 MiB at most).
constexpr size_t block_budget = 32;
// Fewer operators over arrays gain nothing from one pass.
constexpr size_t least_array_operations = 2;

enum class Outcome { done, given_up, read_failed, failed };

// A node's value during the pass: one value for a single value, a block
// for an array.
struct Value {
  double single = 0.0;
  double* block = nullptr;
};

bool is_array_operation(const FusedNode& node) { return !node.single() && node.code != op_operand; }

size_t array_operations(const FusedExpression& expression) {
  return static_cast<size_t>(
      std::count_if(expression.nodes.begin(), expression.nodes.end(), is_array_operation));
}

// Both operands are one record: x / x is exactly 1, whatever x holds.
bool one_record(const FusedExpression& expression, const FusedNode& node) {
  const FusedNode& a = expression.nodes[static_cast<size_t>(node.first)];
  const FusedNode& b = expression.nodes[static_cast<size_t>(node.second)];
  return a.code == op_operand && b.code == op_operand && a.operand == b.operand;
}

class Pass {
 public:
  Pass(Session& s, const FusedExpression& expression, RecurringReadFailure& read_failure)
      : s_(s),
        expression_(expression),
        read_failure_(read_failure),
        values_(expression.nodes.size()) {}

  // A thread's pass: the single values of `planned`, blocks of its own.
  Pass(const Pass& planned, uint32_t block)
      : s_(planned.s_),
        expression_(planned.expression_),
        read_failure_(planned.read_failure_),
        values_(planned.values_) {
    plan_blocks(block);
  }

  // A thread's pass as the kernel of eval/element_threads.h: where input k
  // is read to, and the result block, nullptr where an element would
  // report.
  double* input(size_t k) { return blocks_[operand_blocks_[k]]; }
  const double* compute(uint32_t count) {
    compute_block(count);
    return clean_ ? values_.back().block : nullptr;
  }

  // The single values, computed once, as the operators would compute them.
  Outcome compute_singles() {
    for (size_t i = 0; i < expression_.nodes.size(); ++i) {
      const FusedNode& node = expression_.nodes[i];
      if (!node.single()) continue;
      if (node.code == op_operand) {
        const Outcome read = read_single(*node.operand, values_[i].single);
        if (read != Outcome::done) return read;
        continue;
      }
      const double b = node.second < 0 ? 0.0 : single(node.second);
      const auto same_record = [&] { return one_record(expression_, node); };
      if (!single_operation(node.code, single(node.first), b, HeldMaths{clean_}, same_record,
                            values_[i].single))
        return Outcome::given_up;
    }
    return clean() ? Outcome::done : Outcome::given_up;
  }

  // Gives every array node its block: an operand the block it is read
  // into, an operation the block of its depth on the stack of
  // intermediate results, which it may share with its own first operand.
  // False, with no room taken, when the blocks are beyond the budget.
  bool plan_blocks(uint32_t block) {
    constexpr size_t no_block = SIZE_MAX;
    std::vector<size_t> node_blocks(expression_.nodes.size(), no_block);
    std::vector<size_t> depth_blocks;  // by depth, once an operation stands there
    size_t blocks = 0;
    size_t depth = 0;
    for (size_t i = 0; i < expression_.nodes.size(); ++i) {
      const FusedNode& node = expression_.nodes[i];
      if (node.single()) continue;
      if (node.code == op_operand) {
        node_blocks[i] = operand_block(*node.operand, blocks);
        ++depth;
        continue;
      }
      depth -= array_count(node);
      if (depth_blocks.size() <= depth) depth_blocks.resize(depth + 1, no_block);
      if (depth_blocks[depth] == no_block) depth_blocks[depth] = blocks++;
      node_blocks[i] = depth_blocks[depth];
      ++depth;
    }
    if (blocks > block_budget) return false;
    for (size_t b = 0; b < blocks; ++b) blocks_.push_back(room_.take(block));
    for (size_t i = 0; i < node_blocks.size(); ++i)
      if (node_blocks[i] != no_block) values_[i].block = blocks_[node_blocks[i]];
    return true;
  }

  // The blocks of the piece one after the other into the result.
  Outcome run(ArrayRecord& result) {
    std::deque<ElementHandle> inputs;
    for (ArrayRecord* operand : operands_) {
      inputs.emplace_back(s_, *operand, AccessMode::read, OpenFailure::waits);
      if (!inputs.back().ok()) {
        read_failure_.keep_failed_open(*operand);
        return Outcome::read_failed;
      }
    }
    ElementHandle out(s_, result, AccessMode::write);
    if (!out.ok()) return Outcome::failed;
    const Outcome outcome = run_blocks(inputs, out);
    if (outcome == Outcome::read_failed) {
      // The handles close without raising the read error that waits.
      read_failure_.keep(inputs[failed_input_].record(), failed_position_);
    }
    if (outcome != Outcome::done) return outcome;
    bool closed = out.close();
    for (ElementHandle& input : inputs) closed = input.close() && closed;
    return closed ? Outcome::done : Outcome::failed;
  }

 private:
  double single(int32_t node) const { return values_[static_cast<size_t>(node)].single; }
  double* block_of(int32_t node) const { return values_[static_cast<size_t>(node)].block; }

  // Element 0 as read_first_element gives it, but a failed open or read
  // of a file is kept for the evaluation operator by operator instead of
  // raised.
  Outcome read_single(ArrayRecord& operand, double& value) {
    if (!operand.on_file()) {
      value = read_first_element(s_, operand);
      return s_.failed() ? Outcome::failed : Outcome::done;
    }
    ElementHandle file(s_, operand, AccessMode::read, OpenFailure::waits);
    if (!file.ok()) {
      read_failure_.keep_failed_open(operand);
      return Outcome::read_failed;
    }
    if (file.read_some(0, &value, 1) == 1) return Outcome::done;
    read_failure_.keep(operand, 0);
    return Outcome::read_failed;
  }

  size_t array_count(const FusedNode& node) const {
    size_t count = 0;
    for (int32_t operand : {node.first, node.second})
      if (operand >= 0 && !expression_.nodes[static_cast<size_t>(operand)].single()) ++count;
    return count;
  }

  // One block for each array operand, however often the piece names it:
  // its number, a new one counted in `blocks` for an operand not seen yet.
  size_t operand_block(ArrayRecord& operand, size_t& blocks) {
    for (size_t k = 0; k < operands_.size(); ++k)
      if (operands_[k] == &operand) return operand_blocks_[k];
    operands_.push_back(&operand);
    operand_blocks_.push_back(blocks);
    return blocks++;
  }

  bool clean() const { return clean_ && std::fetestexcept(trapped_exceptions) == 0; }

  Outcome run_blocks(std::deque<ElementHandle>& inputs, ElementHandle& out) {
    const uint32_t n = out.record().element_count;
    const bool on_file = out.record().on_file();
    const bool arithmetic =
        std::any_of(expression_.nodes.begin(), expression_.nodes.end(), [](const FusedNode& node) {
          return is_array_operation(node) && !is_element_function(node.code);
        });
    WorkMeter meter(s_, arithmetic ? "arithmetic" : "function", n);
    const bool functions =
        std::any_of(expression_.nodes.begin(), expression_.nodes.end(), [](const FusedNode& node) {
          return is_array_operation(node) && is_element_function(node.code);
        });
    const ThreadsPart part = threads_part(
        meter, inputs, out, functions ? ElementCost::functions : ElementCost::arithmetic);
    if (part.interrupted) return Outcome::failed;
    // Elements in memory are worked on without check points, as in every
    // pass over them.
    const auto check_point = [&](uint32_t position) {
      return !on_file || meter.check_point(position);
    };
    Outcome outcome = Outcome::failed;
    const auto step = [&](uint32_t position, uint32_t count) {
      for (size_t k = 0; k < inputs.size(); ++k) {
        const uint32_t read = inputs[k].read_some(position, blocks_[operand_blocks_[k]], count);
        if (read < count) {
          failed_input_ = k;
          failed_position_ = position + read;
          outcome = Outcome::read_failed;
          return false;
        }
      }
      compute_block(count);
      if (!clean()) {
        outcome = Outcome::given_up;
        return false;
      }
      return out.write(position, values_.back().block, count);
    };
    const auto input_of = [&](size_t k) -> ElementHandle& { return inputs[k]; };
    return walk_after_threads(part, n, read_failure_, input_of, out, check_point, step)
               ? Outcome::done
               : outcome;
  }

  // The blocks that threads compute, each with a pass of its own planned
  // like this one: gives where this one goes on (eval/element_threads.h).
  ThreadsPart threads_part(WorkMeter& meter, std::deque<ElementHandle>& inputs, ElementHandle& out,
                           ElementCost cost) {
    const uint32_t n = out.record().element_count;
    const unsigned threads = element_threads(n, cost);
    if (threads <= 1) return {};
    std::vector<SharedElements> shared;
    for (ElementHandle& input : inputs) shared.push_back(input.share(AccessMode::read));
    const uint32_t block = std::min(n, block_elements);
    return run_on_threads(s_, meter, threads, shared, out.share(AccessMode::write), n,
                          out.record().on_file(), [&] { return Pass(*this, block); });
  }

  void compute_block(uint32_t count) {
    for (size_t i = 0; i < expression_.nodes.size(); ++i) {
      const FusedNode& node = expression_.nodes[i];
      if (!is_array_operation(node)) continue;
      double* out = values_[i].block;
      switch (node.code) {
        case op_add:
          add_blocks(width_, block_of(node.first), block_of(node.second), out, count);
          break;
        case op_subtract:
          subtract_blocks(width_, block_of(node.first), block_of(node.second), out, count);
          break;
        case op_multiply:
          scale_block(width_, single(node.first), block_of(node.second), out, count);
          break;
        case op_divide:
          divide_block(width_, block_of(node.first), single(node.second), out, count);
          break;
        case op_negate:
          negate_block(width_, block_of(node.first), out, count);
          break;
        case fn_sqrt:
          if (!root_block(width_, block_of(node.first), out, count)) clean_ = false;
          break;
        default: {
          const double* x = block_of(node.first);
          const double v = node.second < 0 ? 0.0 : single(node.second);
          with_formula(node.code, v, HeldMaths{clean_}, [=](auto formula) {
            for (uint32_t j = 0; j < count; ++j) out[j] = formula(x[j]);
            return true;
          });
          break;
        }
      }
    }
  }

  Session& s_;
  const FusedExpression& expression_;
  RecurringReadFailure& read_failure_;
  std::vector<Value> values_;           // by node
  std::vector<double*> blocks_;         // operand blocks and intermediate results
  ThreadBlocks room_;                   // theirs, kept by the thread for its next passes
  std::vector<ArrayRecord*> operands_;  // the array operands, each once
  std::vector<size_t> operand_blocks_;  // their blocks
  bool clean_ = true;                   // nothing met that would report
  size_t failed_input_ = 0;             // the input whose read failed
  uint32_t failed_position_ = 0;        // the first element it did not give

  const VectorWidth width_ = widest_vector_width();  // of the arithmetic on blocks
};

// The pass with the traps masked; the result, already on the release
// list, stays there unless the pass is given up.
Outcome run_pass(Session& s, const FusedExpression& expression, ArrayRecord*& result,
                 RecurringReadFailure& read_failure) {
  TrapsMasked masked;
  std::feclearexcept(trapped_exceptions);
  Pass pass(s, expression, read_failure);
  const Outcome singles = pass.compute_singles();
  if (singles != Outcome::done) return singles;
  const ArrayRecord& shape = *expression.nodes.back().shape;
  if (!pass.plan_blocks(std::min(shape.element_count, block_elements))) return Outcome::given_up;
  result = make_work_matrix_like(s, shape);
  if (result == nullptr) return Outcome::failed;
  return pass.run(*result);
}

}  // namespace

ArrayRecord* evaluate_fused(Session& s, const uint8_t* code, const OperandList& operands,
                            size_t& cursor, RecurringReadFailure& read_failure) {
  if (!may_fuse(code, operands, cursor)) return nullptr;
  FusedExpression expression;
  if (!build_fused_expression(code, operands, cursor, expression)) return nullptr;
  if (expression.nodes.back().single() || array_operations(expression) < least_array_operations)
    return nullptr;
  ArrayRecord* result = nullptr;
  const Outcome outcome = run_pass(s, expression, result, read_failure);
  // A handle that failed to close while the pass was given up has raised
  // its error: the pass has failed after all.
  if (s.failed()) return nullptr;
  if (outcome == Outcome::given_up || outcome == Outcome::read_failed) {
    if (result != nullptr) free_last_work_matrix(s);
    return nullptr;
  }
  cursor += expression.operands_used;
  return result;
}

}  // namespace gridwork
