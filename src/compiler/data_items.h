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

// Puts the next item's codes, ended by a NUL, into `item` and gives true;
// gives false with `item` empty when the codes are used up or the next item
// is empty. The separators that part a special function's arguments stay
// inside the item. The caller's buffer keeps its room from item to item.
bool next_data_item(DataItemCursor& cursor, std::vector<uint8_t>& item);

// Whether next_data_item would give an item, without taking it.
bool data_item_follows(const DataItemCursor& cursor);

}  // namespace gridwork
