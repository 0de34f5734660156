#pragma once
// The * operator: scaling by a single value, or the matrix product.
#include "storage/array_record.h"

namespace gridwork {

struct Session;

ArrayRecord* multiply_arrays(Session& s, ArrayRecord& left, ArrayRecord& right);
ArrayRecord* matrix_product(Session& s, ArrayRecord& left, ArrayRecord& right);

}  // namespace gridwork
