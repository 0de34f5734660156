// The * operator. A single value on either side scales the other operand;
// otherwise the operands are multiplied as matrices.
//
// Every result element is summed over j ascending as
// sum = A(i, j) * B(j, k) + sum, starting from 0, with the product rounded
// before the sum. Different elements do not depend on each other, so they
// are computed in vector lanes and on several threads (eval/product_workers.h)
// while each one keeps that order.
#include "eval/matrix_product.h"

#include <cstdint>

#include "core/error.h"
#include "eval/arithmetic.h"
#include "eval/evaluator.h"
#include "eval/operation_handles.h"
#include "eval/product_workers.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

// A two-dimensional array has d1 rows and d2 columns; a one-dimensional
// array of n elements takes part as a column of n rows.
struct MatrixShape {
  uint32_t rows;     // first dimension
  uint32_t columns;  // second dimension, 1 for a one-dimensional array
};

MatrixShape matrix_shape(const ArrayRecord& array) {
  if (array.dimension_count == 2) return {array.dimension_sizes[0], array.dimension_sizes[1]};
  return {array.element_count, 1};
}

// The error of a failed move or of memory that ran out, raised here on the thread that owns the
// session, once, whichever thread met it.
void raise_failure(Session& s, OperationHandles& files, ProductFailure failure) {
  switch (failure) {
    case ProductFailure::none:
    case ProductFailure::trap:  // raised where the written loop meets it, ending the run
      return;
    case ProductFailure::left_read:
      files.left().fail(AccessMode::read);
      return;
    case ProductFailure::right_read:
      files.right().fail(AccessMode::read);
      return;
    case ProductFailure::result_write:
      files.result().fail(AccessMode::write);
      return;
    case ProductFailure::out_of_memory:
      raise_out_of_memory(s);
      return;
  }
}

}  // namespace

ArrayRecord* multiply_arrays(Session& s, ArrayRecord& left, ArrayRecord& right) {
  // Refused even against a single value: a three-dimensional array can be
  // divided by a number but not multiplied by one.
  if (left.dimension_count > 2 || right.dimension_count > 2) {
    raise_error(s, ErrorCode::cannot_calculate_arrays, "with more than 2 dimensions");
    return nullptr;
  }
  if (left.element_count == 1 || right.element_count == 1) return scale_array(s, left, right);
  return matrix_product(s, left, right);
}

ArrayRecord* matrix_product(Session& s, ArrayRecord& left, ArrayRecord& right,
                            const ProductOptions& options) {
  const MatrixShape a = matrix_shape(left);
  const MatrixShape b = matrix_shape(right);
  if (a.columns != b.rows) {
    raise_error(s, ErrorCode::cannot_calculate_arrays,
                "when operand 1 columns not = operand 2 rows");
    return nullptr;
  }
  ArrayRecord* result =
      register_work_matrix(s, make_array_record(s, std::nullopt, 2, {a.rows, b.columns}));
  if (s.failed()) return nullptr;
  OperationHandles files(s, left, right, *result);
  if (!files.ok()) return nullptr;
  const ProductOperands operands{files.left().share(AccessMode::read),
                                 files.right().share(AccessMode::read),
                                 files.result().share(AccessMode::write),
                                 a.rows,
                                 a.columns,
                                 b.columns,
                                 usable_vector_width(options.width)};
  const unsigned threads =
      options.threads != 0 ? options.threads : product_threads(a.rows, a.columns, b.columns);
  raise_failure(s, files, run_product(operands, threads));
  // A Ctrl-C stopped the workers at their next tile or depth block; the
  // work ends as any error ends it, and the unfinished result goes.
  if (interrupted(s)) return nullptr;
  // Memory that ran out leaves the handles sound but the result unfinished.
  return files.close() && !s.failed() ? result : nullptr;
}

}  // namespace gridwork
