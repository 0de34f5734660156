// Element-wise arithmetic. Each operation checks the shapes before it makes
// anything, makes its result with the shape of the operand its rule names,
// and visits the elements in storage order: on the element blocks directly
// when everything is in memory, with no handles to open (most operations
// work on single values), otherwise a block at a time through the handles
// of the operation, so file-held arrays are read and written as streams
// and memory stays at three blocks whatever the size (three for each
// thread of a large array's pass).
//
// Overflow and invalid operations in the element arithmetic are left to the
// floating-point traps, which end the run; only a zero divisor is caught.
#include "eval/arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/error.h"
#include "eval/block_loop.h"
#include "eval/element_threads.h"
#include "eval/operation_handles.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "numerics/checked_math.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

template <class Combine>
void combine_block(double* __restrict out, const double* __restrict left,
                   const double* __restrict right, size_t count, Combine combine) {
  for_each_index(count, [=](size_t i) { out[i] = combine(left[i], right[i]); });
}

template <class Transform>
void transform_block(double* __restrict out, const double* __restrict source, size_t count,
                     Transform transform) {
  for_each_index(count, [=](size_t i) { out[i] = transform(source[i]); });
}

bool in_memory(const ArrayRecord& left, const ArrayRecord& right, const ArrayRecord& result) {
  return !left.on_file() && !right.on_file() && !result.on_file();
}

// Everything in memory and too few elements for threads: the elements are
// worked on where they are, with no handles to open.
bool in_place(const ArrayRecord& left, const ArrayRecord& right, const ArrayRecord& result) {
  return in_memory(left, right, result) &&
         element_threads(result.element_count, ElementCost::arithmetic) <= 1;
}

// A thread's blocks for result[i] = combine(left[i], right[i]); for one
// array as both operands, one block serves as both.
template <class Combine>
class CombineKernel {
 public:
  CombineKernel(uint32_t block, bool shared, Combine combine)
      : left_(room_.take(block)),
        right_(shared ? left_ : room_.take(block)),
        out_(room_.take(block)),
        combine_(combine) {}
  double* input(size_t k) { return k == 0 ? left_ : right_; }
  const double* compute(uint32_t count) {
    combine_block(out_, left_, right_, count, combine_);
    return out_;
  }

 private:
  ThreadBlocks room_;
  double* left_;
  double* right_;
  double* out_;
  Combine combine_;
};

// A thread's blocks for result[i] = transform(source[i]).
template <class Transform>
class TransformKernel {
 public:
  TransformKernel(uint32_t block, Transform transform)
      : in_(room_.take(block)), out_(room_.take(block)), transform_(transform) {}
  double* input(size_t) { return in_; }
  const double* compute(uint32_t count) {
    transform_block(out_, in_, count, transform_);
    return out_;
  }

 private:
  ThreadBlocks room_;
  double* in_;
  double* out_;
  Transform transform_;
};

// Elements in memory are worked on without check points, as in every pass
// over them.
bool all_in_memory(OperationHandles& files) {
  return in_memory(files.left().record(), files.right().record(), files.result().record());
}

// The part of the pass that threads do, from the start: gives where the
// walk of the calling thread begins (see eval/element_threads.h).
template <class MakeKernel>
ThreadsPart threads_part(Session& s, WorkMeter& meter, OperationHandles& files,
                         ElementHandle& source, ElementHandle* second_source,
                         MakeKernel make_kernel) {
  const uint32_t n = files.result().record().element_count;
  const unsigned threads = element_threads(n, ElementCost::arithmetic);
  if (threads <= 1) return {};
  std::vector<SharedElements> inputs{source.share(AccessMode::read)};
  if (second_source != nullptr) inputs.push_back(second_source->share(AccessMode::read));
  const bool on_file = !all_in_memory(files);
  return run_on_threads(s, meter, threads, inputs, files.result().share(AccessMode::write), n,
                        on_file, make_kernel);
}

// result[i] = combine(left[i], right[i]) for every i, through the handles.
// When both operands are one array, each element is read once and serves
// as both. A short read ends the pass where reading left[i], then
// right[i], element by element would: the elements before are computed
// and written first.
template <class Combine>
bool combine_elements(Session& s, OperationHandles& files, Combine combine) {
  const uint32_t n = files.result().record().element_count;
  const uint32_t block = std::min(n, block_elements);
  WorkMeter meter(s, "arithmetic", n);
  ElementHandle* second = files.shared() ? nullptr : &files.right();
  const ThreadsPart part = threads_part(s, meter, files, files.left(), second, [&] {
    return CombineKernel(block, files.shared(), combine);
  });
  if (part.interrupted) return false;
  if (part.first == n) return files.close();
  std::vector<double> left(block), right(files.shared() ? 0 : block), out(block);
  const bool on_file = !all_in_memory(files);
  const auto check_point = [&](uint32_t position) {
    return !on_file || meter.check_point(position);
  };
  RecurringReadFailure read_failure;
  const auto input_of = [&](size_t k) -> ElementHandle& {
    return k == 0 ? files.left() : files.right();
  };
  const auto step = [&](uint32_t position, uint32_t count) {
    const uint32_t left_read = files.left().read_some(position, left.data(), count);
    uint32_t both_read = left_read;
    const double* right_block = left.data();
    if (!files.shared()) {
      both_read = files.right().read_some(position, right.data(), left_read);
      right_block = right.data();
    }
    combine_block(out.data(), left.data(), right_block, both_read, combine);
    if (!files.result().write(position, out.data(), both_read)) return false;
    if (both_read < count) {
      (both_read < left_read ? files.right() : files.left()).fail(AccessMode::read);
      return false;
    }
    return true;
  };
  return walk_after_threads(part, n, read_failure, input_of, files.result(), check_point, step) &&
         files.close();
}

// result[i] = transform(source[i]) for every i, source being one of the
// operands of the operation, through the handles. The elements before a
// short read's end are computed and written before it fails the pass.
template <class Transform>
bool transform_elements(Session& s, OperationHandles& files, ElementHandle& source,
                        Transform transform) {
  const uint32_t n = files.result().record().element_count;
  const uint32_t block = std::min(n, block_elements);
  WorkMeter meter(s, "arithmetic", n);
  const ThreadsPart part = threads_part(s, meter, files, source, nullptr,
                                        [&] { return TransformKernel(block, transform); });
  if (part.interrupted) return false;
  if (part.first == n) return files.close();
  std::vector<double> in(block), out(block);
  const bool on_file = !all_in_memory(files);
  const auto check_point = [&](uint32_t position) {
    return !on_file || meter.check_point(position);
  };
  const auto step = [&](uint32_t position, uint32_t count) {
    const uint32_t read = source.read_some(position, in.data(), count);
    transform_block(out.data(), in.data(), read, transform);
    if (!files.result().write(position, out.data(), read)) return false;
    if (read < count) {
      source.fail(AccessMode::read);
      return false;
    }
    return true;
  };
  RecurringReadFailure read_failure;
  const auto input_of = [&](size_t) -> ElementHandle& { return source; };
  return walk_after_threads(part, n, read_failure, input_of, files.result(), check_point, step) &&
         files.close();
}

// Addition and subtraction take arrays of one shape only: no single value
// is spread over an array.
bool same_shape(Session& s, const ArrayRecord& left, const ArrayRecord& right, const char* detail) {
  if (left.dimension_count != right.dimension_count) {
    raise_error(s, ErrorCode::different_dimension_counts, "%s", detail);
    return false;
  }
  // Size by size, in place: there are at most three.
  for (uint16_t d = 0; d < left.dimension_count; ++d) {
    if (left.dimension_sizes[d] != right.dimension_sizes[d]) {
      raise_error(s, ErrorCode::different_dimension_sizes, "%s", detail);
      return false;
    }
  }
  return true;
}

template <class Combine>
ArrayRecord* element_by_element(Session& s, ArrayRecord& left, ArrayRecord& right,
                                const char* detail, Combine combine) {
  if (!same_shape(s, left, right, detail)) return nullptr;
  ArrayRecord* result = make_work_matrix_like(s, left);
  if (s.failed()) return nullptr;
  if (in_place(left, right, *result)) {
    combine_block(result->elements.data(), left.elements.data(), right.elements.data(),
                  result->element_count, combine);
    return result;
  }
  OperationHandles files(s, left, right, *result);
  if (!files.ok()) return nullptr;
  return combine_elements(s, files, combine) ? result : nullptr;
}

// The only fault the arithmetic catches itself: a zero divisor would
// otherwise end the run through the division-by-zero trap.
bool usable_divisor(Session& s, double d) {
  if (d == 0.0 || std::isnan(d)) {
    raise_error(s, ErrorCode::divide_by_zero);
    return false;
  }
  return true;
}

}  // namespace

ArrayRecord* add_arrays(Session& s, ArrayRecord& left, ArrayRecord& right) {
  return element_by_element(s, left, right, " in addition",
                            [](double a, double b) { return a + b; });
}

ArrayRecord* subtract_arrays(Session& s, ArrayRecord& left, ArrayRecord& right) {
  return element_by_element(s, left, right, " in subtraction",
                            [](double a, double b) { return a - b; });
}

ArrayRecord* divide_array(Session& s, ArrayRecord& dividend, ArrayRecord& divisor) {
  if (divisor.element_count != 1) {
    raise_error(s, ErrorCode::multi_element_denominator);
    return nullptr;
  }
  ArrayRecord* result = make_work_matrix_like(s, dividend);
  if (s.failed()) return nullptr;
  const auto divided_by = [](double d) { return [d](double x) { return x / d; }; };
  // x / x is exactly 1, whatever x holds.
  const bool shared = &dividend == &divisor;
  if (in_place(dividend, divisor, *result)) {
    const double d = divisor.elements[0];
    if (!usable_divisor(s, d)) return nullptr;
    if (shared) {
      result->elements[0] = 1.0;
    } else {
      transform_block(result->elements.data(), dividend.elements.data(), result->element_count,
                      divided_by(d));
    }
    return result;
  }
  OperationHandles files(s, dividend, divisor, *result);
  if (!files.ok()) return nullptr;
  const double d = read_element(files.right(), 0);
  if (s.failed() || !usable_divisor(s, d)) return nullptr;
  if (shared) {
    if (!write_element(files.result(), 0, 1.0) || !files.close()) return nullptr;
    return result;
  }
  return transform_elements(s, files, files.left(), divided_by(d)) ? result : nullptr;
}

ArrayRecord* raise_power(Session& s, ArrayRecord& base, ArrayRecord& exponent) {
  if (base.element_count > 1 || exponent.element_count > 1) {
    raise_error(s, ErrorCode::array_in_exponent);
    return nullptr;
  }
  ArrayRecord* result = make_work_matrix_like(s, base);
  if (s.failed()) return nullptr;
  if (in_place(base, exponent, *result)) {
    result->elements[0] = checked_pow(s, base.elements[0], exponent.elements[0]);
    return result;
  }
  OperationHandles files(s, base, exponent, *result);
  if (!files.ok()) return nullptr;
  const double b = read_element(files.left(), 0);
  if (s.failed()) return nullptr;
  const double e = files.shared() ? b : read_element(files.right(), 0);
  if (s.failed()) return nullptr;
  const double power = checked_pow(s, b, e);
  if (!write_element(files.result(), 0, power) || !files.close()) return nullptr;
  return result;
}

ArrayRecord* negate_array(Session& s, ArrayRecord& operand) {
  ArrayRecord* result = make_work_matrix_like(s, operand);
  if (s.failed()) return nullptr;
  const auto negated = [](double x) { return -x; };
  if (in_place(operand, operand, *result)) {
    transform_block(result->elements.data(), operand.elements.data(), result->element_count,
                    negated);
    return result;
  }
  OperationHandles files(s, operand, operand, *result);
  if (!files.ok()) return nullptr;
  return transform_elements(s, files, files.left(), negated) ? result : nullptr;
}

ArrayRecord* scale_array(Session& s, ArrayRecord& left, ArrayRecord& right) {
  // The factor is the single-element operand; of two single values the
  // left one is the factor and the result takes the right one's shape.
  const bool left_is_factor = left.element_count == 1;
  ArrayRecord& scaled = left_is_factor ? right : left;
  ArrayRecord* result = make_work_matrix_like(s, scaled);
  if (s.failed()) return nullptr;
  const auto scaled_by = [](double factor) { return [factor](double x) { return factor * x; }; };
  if (in_place(left, right, *result)) {
    // For x * x the factor is the scaled element as well.
    const double factor = (left_is_factor ? left : right).elements[0];
    transform_block(result->elements.data(), scaled.elements.data(), result->element_count,
                    scaled_by(factor));
    return result;
  }
  OperationHandles files(s, left, right, *result);
  if (!files.ok()) return nullptr;
  ElementHandle& factor_file = left_is_factor ? files.left() : files.right();
  const double factor = read_element(factor_file, 0);
  if (s.failed()) return nullptr;
  if (files.shared()) {
    // x * x: the one element read serves as factor and as scaled element.
    if (!write_element(files.result(), 0, factor * factor) || !files.close()) return nullptr;
    return result;
  }
  ElementHandle& scaled_file = left_is_factor ? files.right() : files.left();
  return transform_elements(s, files, scaled_file, scaled_by(factor)) ? result : nullptr;
}

}  // namespace gridwork
