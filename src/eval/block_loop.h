#pragma once
// The loops of the whole-array passes: the walk over an array a block at a
// time, and the element loop within a block.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "eval/work_meter.h"
#include "storage/element_storage.h"

namespace gridwork {

// Walks the positions first .. end-1 in blocks of block_elements (the last
// one shorter): check_point(position) before each block, then
// step(position, count). Either one giving false ends the walk; gives
// whether it reached the end.
template <class CheckPoint, class Step>
bool for_each_block(uint32_t first, uint32_t end, CheckPoint check_point, Step step) {
  for (uint32_t position = first; position < end;) {
    if (!check_point(position)) return false;
    const uint32_t count = std::min(block_elements, end - position);
    if (!step(position, count)) return false;
    position += count;
  }
  return true;
}

// The walk with the meter's check point: a Ctrl-C stops it with error 50,
// and the progress line follows it.
template <class Step>
bool for_each_block(WorkMeter& meter, uint32_t first, uint32_t end, Step step) {
  return for_each_block(
      first, end, [&meter](uint32_t position) { return meter.check_point(position); }, step);
}

// The fixed inner trip count lets the compiler use vector instructions at
// the project's optimisation level, where a loop of unknown length stays
// scalar; every element is computed on its own, as a plain loop would
// compute it, so the results are those of the written order.
template <class Operation>
inline __attribute__((always_inline)) void for_each_index(size_t count, Operation operation) {
  constexpr size_t lanes = 8;
  size_t i = 0;
  for (; i + lanes <= count; i += lanes)
    for (size_t j = 0; j < lanes; ++j) operation(i + j);
  for (; i < count; ++i) operation(i);
}

}  // namespace gridwork
