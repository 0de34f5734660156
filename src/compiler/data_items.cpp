#include "compiler/data_items.h"

#include "compiler/opcodes.h"
#include "compiler/special_forms.h"

namespace gridwork {

namespace {

// Item separators a code brings with it: those between a special function's
// arguments belong to the call, not to the list of items.
int separators_inside(uint8_t code) {
  const SpecialForm* form = find_special_form(code);
  return form == nullptr ? 0 : form->separators_inside();
}

}  // namespace

bool next_data_item(DataItemCursor& cursor, std::vector<uint8_t>& item) {
  item.clear();
  int separators_left = 1;
  while (true) {
    uint8_t code = cursor.codes[cursor.position];
    if (code == op_end) break;
    ++cursor.position;
    if (code == op_item_separator && --separators_left <= 0) break;
    separators_left += separators_inside(code);
    item.push_back(code);
  }
  if (item.empty()) return false;
  item.push_back(op_end);
  return true;
}

bool data_item_follows(const DataItemCursor& cursor) {
  uint8_t code = cursor.codes[cursor.position];
  return code != op_end && code != op_item_separator;
}

}  // namespace gridwork
