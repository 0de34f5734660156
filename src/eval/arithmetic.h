#pragma once
// Element-wise arithmetic with strict shape rules. Each operation gives a
// new work matrix, or nullptr with the error set; operands never change.
#include "storage/array_record.h"

namespace gridwork {

struct Session;

ArrayRecord* add_arrays(Session& s, ArrayRecord& left, ArrayRecord& right);
ArrayRecord* subtract_arrays(Session& s, ArrayRecord& left, ArrayRecord& right);
ArrayRecord* divide_array(Session& s, ArrayRecord& dividend, ArrayRecord& divisor);
ArrayRecord* raise_power(Session& s, ArrayRecord& base, ArrayRecord& exponent);
ArrayRecord* negate_array(Session& s, ArrayRecord& operand);
ArrayRecord* scale_array(Session& s, ArrayRecord& left, ArrayRecord& right);

}  // namespace gridwork
