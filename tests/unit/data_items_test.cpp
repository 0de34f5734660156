// The pieces a data list is cut into: item separators part the items, except
// those that part a special function's arguments.
#include "compiler/data_items.h"

#include <gtest/gtest.h>

#include <vector>

#include "compiler/opcodes.h"

namespace gridwork {
namespace {

using Codes = std::vector<uint8_t>;

std::vector<Codes> items_of(Codes codes) {
  codes.push_back(op_end);
  DataItemCursor cursor{codes.data()};
  std::vector<Codes> items;
  Codes item;
  while (true) {
    bool follows = data_item_follows(cursor);
    bool given = next_data_item(cursor, item);
    EXPECT_EQ(follows, given);
    EXPECT_EQ(given, !item.empty());
    if (!given) break;
    EXPECT_EQ(item.back(), op_end);
    item.pop_back();
    items.push_back(item);
  }
  return items;
}

constexpr uint8_t sep = op_item_separator;
constexpr uint8_t val = op_operand;

TEST(DataItemsTest, SeparatorsPartItemsOutsideSpecialFunctions) {
  struct Case {
    Codes codes;
    std::vector<Codes> items;
  };
  const Case cases[] = {
      {{val}, {{val}}},
      {{val, sep, val, op_add, val, sep, val}, {{val}, {val, op_add, val}, {val}}},
      // m[1, 2]: commas inside brackets are op_comma, not separators.
      {{op_subscript, op_open, val, op_comma, val, op_close, sep, val},
       {{op_subscript, op_open, val, op_comma, val, op_close}, {val}}},
      {{fn_derivative_1, op_open, val, sep, val, sep, val},
       {{fn_derivative_1, op_open, val, sep, val}, {val}}},
      {{val, sep, fn_derivative_2, op_open, val, sep, val, op_power, val},
       {{val}, {fn_derivative_2, op_open, val, sep, val, op_power, val}}},
      {{fn_derivative, op_open, val, sep, val, sep, val, sep, val},
       {{fn_derivative, op_open, val, sep, val, sep, val}, {val}}},
      {{fn_integ_a_simpson, op_open, val, sep, val, sep, val, sep, val, sep, val},
       {{fn_integ_a_simpson, op_open, val, sep, val, sep, val, sep, val}, {val}}},
      {{fn_root_newton, op_open, val, sep, val, sep, val, sep, val},
       {{fn_root_newton, op_open, val, sep, val, sep, val, sep, val}}},
      // A trailing separator adds no item.
      {{val, sep, val, sep}, {{val}, {val}}},
      // An empty item ends the list: nothing after it is an item.
      {{val, sep, sep, val}, {{val}}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(items_of(c.codes), c.items);
}

}  // namespace
}  // namespace gridwork
