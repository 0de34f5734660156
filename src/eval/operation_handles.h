#pragma once
// The element handles of one arithmetic operation: the two operands for
// reading and the result for writing. An array that is both operands is
// opened once and its handle serves both, so each of its elements is read
// once per pass.
#include <optional>

#include "storage/element_storage.h"

namespace gridwork {

struct Session;

class OperationHandles {
 public:
  // Opens the left operand, the right one unless it is the left, then the
  // result; stops at the first failure (error 20), closing what it opened.
  OperationHandles(Session& s, ArrayRecord& left, ArrayRecord& right, ArrayRecord& result);

  bool ok() const;
  bool shared() const { return !right_; }  // the two operands are one array
  ElementHandle& left() { return *left_; }
  ElementHandle& right() { return right_ ? *right_ : *left_; }
  ElementHandle& result() { return *result_; }
  // Flushes the result and closes each handle once; false after any failure.
  bool close();

 private:
  std::optional<ElementHandle> left_;    // also the right operand when shared
  std::optional<ElementHandle> right_;   // none when shared
  std::optional<ElementHandle> result_;  // open for writing
};

}  // namespace gridwork
