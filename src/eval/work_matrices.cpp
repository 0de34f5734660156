#include "eval/work_matrices.h"

#include "eval/evaluator.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

void release_work_matrices(Session& s) {
  reset_evaluator(s);
  // Newest first, as the matrices were made.
  auto& list = s.evaluator.release_list;
  while (!list.empty()) {
    free_array_record(s, std::move(list.back()));
    list.pop_back();
  }
  // After a failure the files of the statement go as they were made, none
  // kept: the disk may be full, or the run was stopped.
  if (s.failed()) s.file_pool.clear();
}

ArrayRecord* register_work_matrix(Session& s, ArrayPtr matrix) {
  if (!matrix) return nullptr;
  s.evaluator.release_list.push_back(std::move(matrix));
  return s.evaluator.release_list.back().get();
}

ArrayRecord* make_work_matrix_like(Session& s, const ArrayRecord& source) {
  // On the release list before anything can fail, so that it goes with the
  // other work matrices whatever happens below.
  ArrayRecord* matrix = register_work_matrix(s, take_spare_record(s));
  // A fresh record already has the shape of a single value of one dimension.
  if (source.dimension_count != 1 || source.element_count != 1) {
    matrix->dimension_count = source.dimension_count;
    matrix->dimension_sizes = source.dimension_sizes;
    matrix->element_count = source.element_count;
  }
  give_storage(s, *matrix);
  return s.failed() ? nullptr : matrix;
}

void free_last_work_matrix(Session& s) {
  auto& list = s.evaluator.release_list;
  free_array_record(s, std::move(list.back()));
  list.pop_back();
}

ArrayRecord* make_single_work_matrix(Session& s, uint16_t dimension_count) {
  ArrayRecord* matrix = register_work_matrix(s, take_spare_record(s));
  // A fresh record has one dimension; every size of a single element is 1.
  if (dimension_count != 1) {
    matrix->dimension_count = dimension_count;
    matrix->dimension_sizes.assign(dimension_count, 1);
  }
  give_storage(s, *matrix);
  return s.failed() ? nullptr : matrix;
}

ArrayRecord* single_result(Session& s, double value, uint16_t dimension_count) {
  ArrayRecord* result = make_single_work_matrix(s, dimension_count);
  if (s.failed()) return nullptr;
  write_first_element(s, *result, value);
  return s.failed() ? nullptr : result;
}

}  // namespace gridwork
