#pragma once
// The data items of an assignment: the top-level pieces of its code string
// between item separators.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gridwork {

// Where the next item starts; a fresh cursor starts before the first code.
struct DataItemCursor {
  const uint8_t* codes;  // the codes after op_assign, ended by a NUL
  size_t position = 0;   // index of the next code to look at
};

// The next item's codes ended by a NUL, or an empty vector when the codes
// are used up or the next item is empty. The separators that part a special
// function's arguments stay inside the item.
std::vector<uint8_t> next_data_item(DataItemCursor& cursor);

}  // namespace gridwork
