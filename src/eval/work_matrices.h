#pragma once
// Internal work matrices: the unnamed records that hold the intermediate
// results of a statement, owned by the release list until it is emptied.
#include <cstdint>

#include "storage/array_record.h"

namespace gridwork {

struct Session;

// Empties the stacks and frees every work matrix on the release list.
void release_work_matrices(Session& s);
// Puts a work matrix on the release list and gives a reference to it.
ArrayRecord* register_work_matrix(Session& s, ArrayPtr matrix);

// A new internal work matrix with the source's shape, all zeros, already on
// the release list; nullptr after an error.
ArrayRecord* make_work_matrix_like(Session& s, const ArrayRecord& source);

// Frees the work matrix made last, which nothing refers to yet: a result
// that is given up before anything used it.
void free_last_work_matrix(Session& s);

// Registers a new unnamed single-element record of `dimension_count`
// dimensions for release and gives it; nullptr after an error.
ArrayRecord* make_single_work_matrix(Session& s, uint16_t dimension_count = 1);

// A single work matrix holding `value`, of `dimension_count` dimensions: the
// result of a numerical method, or a value the interpreter held on its
// stack; nullptr after an error.
ArrayRecord* single_result(Session& s, double value, uint16_t dimension_count = 1);

}  // namespace gridwork
