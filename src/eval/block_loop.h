#pragma once
// The element loop of the whole-array passes. The fixed inner trip count
// lets the compiler use vector instructions at the project's optimisation
// level, where a loop of unknown length stays scalar; every element is
// computed on its own, as a plain loop would compute it, so the results
// are those of the written order.
#include <cstddef>

namespace gridwork {

template <class Operation>
inline __attribute__((always_inline)) void for_each_index(size_t count, Operation operation) {
  constexpr size_t lanes = 8;
  size_t i = 0;
  for (; i + lanes <= count; i += lanes)
    for (size_t j = 0; j < lanes; ++j) operation(i + j);
  for (; i < count; ++i) operation(i);
}

}  // namespace gridwork
