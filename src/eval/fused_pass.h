#pragma once
// A piece made only of element-wise operators and functions over arrays of
// one shape and single values, computed in one pass: block by block, every
// operator applied to the block in memory, the result block written once.
#include <cstddef>
#include <cstdint>

#include "compiler/compiled_statement.h"
#include "storage/array_record.h"

namespace gridwork {

struct Session;
class RecurringReadFailure;

// The result of the piece at `code` as evaluate gives it, the cursor moved
// past its operands; nullptr with the error set when a storage fault or a
// Ctrl-C stopped the pass. nullptr with no error set, the cursor, the
// arrays and the output untouched, when the piece is not such an
// expression, is too short to gain from one pass, or meets an element that
// reports, traps or fails: then it is to be evaluated operator by operator.
// A read that failed part way is then kept in `read_failure`, which is to
// live until that evaluation has ended.
ArrayRecord* evaluate_fused(Session& s, const uint8_t* code, const OperandList& operands,
                            size_t& cursor, RecurringReadFailure& read_failure);

}  // namespace gridwork
