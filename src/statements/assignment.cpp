#include "statements/assignment.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "compiler/data_items.h"
#include "compiler/opcodes.h"
#include "core/error.h"
#include "eval/block_loop.h"
#include "eval/evaluator.h"
#include "eval/run_piece.h"
#include "eval/work_matrices.h"
#include "eval/work_meter.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

// A position produced by the subscript check of the evaluator; anything
// else cannot address an element and is sent past the end, where the
// element file refuses it.
uint32_t position_from_value(double value) {
  constexpr uint32_t past_the_end = std::numeric_limits<uint32_t>::max();
  if (std::isnan(value) || !(value >= 0.0) || value > past_the_end) return past_the_end;
  return static_cast<uint32_t>(value);
}

bool is_work_matrix(Session& s, const ArrayRecord& record) {
  const auto& list = s.evaluator.release_list;
  return std::any_of(list.begin(), list.end(),
                     [&](const ArrayPtr& matrix) { return matrix.get() == &record; });
}

// Moves all of source's elements to target from position `at` on, in blocks;
// the elements that a short read gave are stored before its error.
void copy_elements(Session& s, ArrayRecord& source, ArrayRecord& target, uint32_t at) {
  ElementHandle from = open_elements(s, source, AccessMode::read);
  if (!from.ok()) return;
  ElementHandle to = open_elements(s, target, AccessMode::write);
  if (!to.ok()) return;
  // Elements in memory are at most one block: they go straight from there.
  if (!source.on_file()) {
    to.write(at, source.elements.data(), source.element_count);
    to.close();
    return;
  }
  std::vector<double> block(std::min(source.element_count, block_elements));
  WorkMeter meter(s, "assignment", source.element_count);
  const bool walked =
      for_each_block(meter, 0, source.element_count, [&](uint32_t done, uint32_t count) {
        const uint32_t read = from.read_some(done, block.data(), count);
        if (!to.write(at + done, block.data(), read)) return false;
        if (read < count) {
          from.fail(AccessMode::read);
          return false;
        }
        return true;
      });
  if (!walked) return;
  from.close();
  to.close();
}

}  // namespace

void run_data_list_assignment(Session& s, CompiledStatement& statement) {
  ArrayRecord& target = *statement.target;
  uint64_t supplied = 0;  // values the items have given so far
  size_t cursor = 1;      // the target is the first operand
  DataItemCursor items{statement.code() + 1};
  std::vector<uint8_t>& item = s.data_item;
  bool have_item = next_data_item(items, item);
  while (have_item && supplied <= target.element_count && !s.failed()) {
    ArrayRecord* result = run_piece(s, item.data(), statement.operands, cursor);
    if (!s.failed()) {
      uint64_t at = supplied;
      supplied += result->element_count;
      // An item that would overrun the target is not stored at all.
      if (supplied <= target.element_count && result != &target) {
        bool sole_item = at == 0 && !data_item_follows(items) && supplied == target.element_count;
        // A file-held result made for this statement alone is handed over
        // instead of copied: the target gets the very same values.
        if (sole_item && result->on_file() && target.on_file() && is_work_matrix(s, *result)) {
          std::swap(target.overflow_file, result->overflow_file);
        } else {
          copy_elements(s, *result, target, static_cast<uint32_t>(at));
        }
      }
    }
    release_work_matrices(s);
    if (!s.failed()) have_item = next_data_item(items, item);
  }
  if (s.failed()) return;
  const char* name = target.name ? target.name->c_str() : work_matrix_text;
  if (supplied < target.element_count) {
    raise_error(s, ErrorCode::not_enough_data, "[%s]", name);
  } else if (supplied > target.element_count) {
    raise_error(s, ErrorCode::too_much_data, "[%s]", name);
  }
}

void run_element_assignment(Session& s, CompiledStatement& statement) {
  ArrayRecord& target = *statement.target;
  const OperandList& operands = statement.operands;
  size_t cursor = 0;
  ArrayRecord* where = evaluate(s, statement.code(), operands, cursor);
  if (s.failed()) return;
  if (where->element_count != 1) {
    raise_error(s, ErrorCode::subscript_not_single_value);
    release_work_matrices(s);
    return;
  }
  uint32_t position = position_from_value(read_first_element(s, *where));
  release_work_matrices(s);
  if (s.failed()) return;

  if (cursor >= operands.size()) {
    raise_error(s, ErrorCode::not_enough_data, "element assignment");
    return;
  }
  // The value part follows the NUL that ends the subscript part.
  auto subscript_end = std::find(statement.codes.begin(), statement.codes.end(), uint8_t{op_end});
  assert(subscript_end + 1 < statement.codes.end());
  const uint8_t* value_part = &*(subscript_end + 1);
  ArrayRecord* result = run_piece(s, value_part, operands, cursor);
  if (s.failed()) return;
  if (result->element_count > 1) {
    raise_error(s, ErrorCode::too_much_data, "element assignment");
    release_work_matrices(s);
    return;
  }
  double value = read_first_element(s, *result);
  release_work_matrices(s);
  if (s.failed()) return;

  ElementHandle file = open_elements(s, target, AccessMode::write);
  if (!file.ok()) return;
  write_element(file, position, value);
  file.close();
}

}  // namespace gridwork
