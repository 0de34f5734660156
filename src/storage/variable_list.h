#pragma once
// The named arrays: an unbalanced binary search tree keyed by the exact name
// in byte order. Never rebalanced, so names made in sorted order make a chain.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/array_record.h"

namespace gridwork {

struct Session;

struct VariableListNode {
  ArrayPtr record;                    // owned
  VariableListNode* parent = nullptr; // none for the root
  std::unique_ptr<VariableListNode> left;   // names that sort lower
  std::unique_ptr<VariableListNode> right;  // names that sort higher
};

struct FindResult {
  VariableListNode* node = nullptr;  // the match, or the node the name would hang under
  bool found = false;
};

class VariableList {
 public:
  VariableList() = default;
  VariableList(const VariableList&) = delete;
  VariableList& operator=(const VariableList&) = delete;
  ~VariableList();

  bool empty() const { return root_ == nullptr; }
  VariableListNode* root() const { return root_.get(); }

  FindResult find_array(const std::string& name) const;
  // Error 14 above three dimensions; error 8 (" because [%s] already exists",
  // giving the existing record) for a name in use; error 20 when storage
  // cannot be made (nothing linked, nullptr).
  ArrayRecord* insert_array(Session& s, const std::string& name, uint16_t dimension_count,
                            std::vector<uint32_t> sizes);
  // Removes and frees the named array; an unknown name is ignored.
  void delete_array(const std::string& name);
  void delete_all_arrays();
  // In-order walk: names in ascending byte order.
  void for_each(const std::function<void(ArrayRecord&)>& visit) const;

 private:
  std::unique_ptr<VariableListNode> root_;
};

}  // namespace gridwork
