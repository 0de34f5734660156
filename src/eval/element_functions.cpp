// The element-wise function library. Each element goes to its formula
// (eval/element_formulas.h) on its own, in storage order, a block at a
// time; the checked wrappers give the substitute values.
#include "eval/element_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "compiler/opcodes.h"
#include "core/error.h"
#include "eval/block_arithmetic.h"
#include "eval/element_formulas.h"
#include "eval/element_threads.h"
#include "eval/evaluator.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "numerics/checked_math.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

// The arguments of one call, taken off the operand stack: the array whose
// elements are transformed and the single value of a two-argument function.
// The single value is read where it stands: a value held on the stack needs
// no work matrix for it.
struct Arguments {
  ArrayRecord* source = nullptr;  // the result takes its shape; none after an error
  double second = 0.0;            // arctan4's first argument, log_b's base, mod's divisor
};

Arguments pop_arguments(Session& s, uint8_t code) {
  Arguments taken;
  if (!takes_two_arguments(code)) {
    taken.source = pop_operand(s);
    return taken;
  }
  const StackOperand second = pop_stack_operand(s);
  if (s.failed()) return taken;
  const StackOperand first = pop_stack_operand(s);
  if (s.failed()) return taken;
  const bool value_first = code != fn_mod;
  const StackOperand& value = value_first ? first : second;
  ArrayRecord* source = operand_array(s, value_first ? second : first);
  if (s.failed()) return taken;
  if (code == fn_arctan4) {
    if (first.element_count() != 1 || second.element_count() != 1) {
      raise_error(s, ErrorCode::multi_element_arctan4);
      return taken;
    }
  } else if (code == fn_log_b) {
    if (first.element_count() > 1) {
      raise_error(s, ErrorCode::array_as_log_base);
      return taken;
    }
  } else if (second.element_count() > 1) {
    raise_error(s, ErrorCode::array_as_modulo_divisor);
    return taken;
  }
  taken.second = first_element(s, value);
  if (s.failed()) return taken;
  taken.source = source;
  return taken;
}

// result[p] = formula(source[p]) for p from where the threads left it on
// (all of it without threads), a block at a time; when both arrays are
// held in memory their elements are worked on where they are. The
// elements before a short read's end are computed, with their domain
// reports, and written before it fails the pass.
template <class Formula>
bool transform(WorkMeter& meter, ElementHandle& source, ElementHandle& result,
               const ThreadsPart& part, Formula formula) {
  ArrayRecord& out = result.record();
  const uint32_t n = out.element_count;
  if (!source.record().on_file() && !out.on_file()) {
    const double* in = source.record().elements.data();
    double* to = out.elements.data();
    for (uint32_t p = part.first; p < n; ++p) to[p] = formula(in[p]);
    return true;
  }
  const uint32_t block = std::min(n, block_elements);
  std::vector<double> in(block), to(block);
  RecurringReadFailure read_failure;
  const auto input_of = [&](size_t) -> ElementHandle& { return source; };
  const auto check_point = [&](uint32_t position) { return meter.check_point(position); };
  return walk_after_threads(part, n, read_failure, input_of, result, check_point,
                            [&](uint32_t position, uint32_t count) {
                              const uint32_t read = source.read_some(position, in.data(), count);
                              for (uint32_t i = 0; i < read; ++i) to[i] = formula(in[i]);
                              if (!result.write(position, to.data(), read)) return false;
                              if (read < count) {
                                source.fail(AccessMode::read);
                                return false;
                              }
                              return true;
                            });
}

// A thread's blocks for a function over a large array: its formulas report
// nothing, and a block where one would goes to the calling thread.
class FunctionKernel {
 public:
  FunctionKernel(uint32_t block, uint8_t code, double second)
      : in_(room_.take(block)), out_(room_.take(block)), code_(code), second_(second) {}
  double* input(size_t) { return in_; }
  const double* compute(uint32_t count) {
    const double* in = in_;
    double* out = out_;
    // Roots, the one formula that is a single instruction, go a vector at
    // a time.
    if (code_ == fn_sqrt) {
      if (!root_block(width_, in, out, count)) clean_ = false;
      return clean_ ? out : nullptr;
    }
    with_formula(code_, second_, HeldMaths{clean_}, [&](auto formula) {
      for (uint32_t i = 0; i < count; ++i) out[i] = formula(in[i]);
      return true;
    });
    return clean_ ? out : nullptr;
  }

 private:
  ThreadBlocks room_;
  double* in_;
  double* out_;
  uint8_t code_;
  double second_;
  bool clean_ = true;
  const VectorWidth width_ = widest_vector_width();  // of the roots
};

// What threads leave the calling thread to do (see eval/element_threads.h).
ThreadsPart threads_part(Session& s, WorkMeter& meter, uint8_t code, double second,
                         ElementHandle& in, ElementHandle& out) {
  const uint32_t n = out.record().element_count;
  const unsigned threads = element_threads(n, ElementCost::functions);
  if (threads <= 1 || !is_element_function(code)) return {};
  const bool on_file = in.record().on_file() || out.record().on_file();
  const uint32_t block = std::min(n, block_elements);
  return run_on_threads(s, meter, threads, {in.share(AccessMode::read)},
                        out.share(AccessMode::write), n, on_file,
                        [&] { return FunctionKernel(block, code, second); });
}

// False, with the error set, when the code is none of the library's functions.
bool apply_formula(Session& s, uint8_t code, double v, ElementHandle& in, ElementHandle& out) {
  WorkMeter meter(s, "function", out.record().element_count);
  const ThreadsPart part = threads_part(s, meter, code, v, in, out);
  if (part.interrupted) return false;
  const bool done = with_formula(code, v, CheckedMaths{s}, [&](auto formula) {
    return transform(meter, in, out, part, formula);
  });
  // A pass that stopped has raised its error already.
  if (!done && !s.failed()) raise_error(s, ErrorCode::malformed_equation);
  return done;
}

}  // namespace

void apply_element_function(Session& s) {
  const uint8_t code = top_operator(s);
  Arguments arguments = pop_arguments(s, code);
  if (s.failed()) return;
  ArrayRecord* result = make_work_matrix_like(s, *arguments.source);
  if (s.failed()) return;
  ElementHandle in = open_elements(s, *arguments.source, AccessMode::read);
  if (!in.ok()) return;
  ElementHandle out = open_elements(s, *result, AccessMode::write);
  if (!out.ok()) return;
  if (!apply_formula(s, code, arguments.second, in, out)) return;
  if (!out.close() || !in.close()) return;
  pop_operator(s);
  if (s.failed()) return;
  push_operand(s, result);
}

}  // namespace gridwork
