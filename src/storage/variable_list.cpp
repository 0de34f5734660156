#include "storage/variable_list.h"

#include <cstring>

#include "core/error.h"
#include "session.h"

namespace gridwork {

namespace {

// Byte order with bytes compared as unsigned values; a prefix sorts first.
int compare_names(const std::string& a, const std::string& b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  int order = std::memcmp(a.data(), b.data(), common);
  if (order != 0) return order;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

VariableListNode* last_on_right_edge(VariableListNode* node) {
  while (node->right) node = node->right.get();
  return node;
}

}  // namespace

VariableList::~VariableList() { delete_all_arrays(); }

FindResult VariableList::find_array(const std::string& name) const {
  VariableListNode* node = root_.get();
  if (node == nullptr) return {};
  for (;;) {
    int order = compare_names(name, *node->record->name);
    if (order == 0) return {node, true};
    VariableListNode* next = order < 0 ? node->left.get() : node->right.get();
    if (next == nullptr) return {node, false};
    node = next;
  }
}

ArrayRecord* VariableList::insert_array(Session& s, const std::string& name, uint16_t dimension_count,
                                        std::vector<uint32_t> sizes) {
  if (dimension_count > 3) {
    raise_error(s, ErrorCode::too_many_dimensions);
    return nullptr;
  }
  FindResult place = find_array(name);
  if (place.found) {
    raise_error(s, ErrorCode::cannot_create_array, " because [%s] already exists", name.c_str());
    return place.node->record.get();
  }
  ArrayPtr record = make_array_record(s, name, dimension_count, std::move(sizes));
  if (s.failed()) return nullptr;

  auto node = std::make_unique<VariableListNode>();
  node->record = std::move(record);
  node->parent = place.node;
  ArrayRecord* made = node->record.get();
  if (place.node == nullptr) {
    root_ = std::move(node);
  } else if (compare_names(name, *place.node->record->name) > 0) {
    place.node->right = std::move(node);
  } else {
    place.node->left = std::move(node);
  }
  return made;
}

void VariableList::delete_array(const std::string& name) {
  FindResult place = find_array(name);
  if (!place.found) return;
  VariableListNode* node = place.node;
  VariableListNode* parent = node->parent;

  // The left subtree takes the node's place, with the right subtree hung
  // below the last node of its right-hand edge; without a left subtree the
  // right one moves up.
  std::unique_ptr<VariableListNode> replacement;
  if (node->left) {
    replacement = std::move(node->left);
    if (node->right) {
      VariableListNode* last = last_on_right_edge(replacement.get());
      node->right->parent = last;
      last->right = std::move(node->right);
    }
  } else {
    replacement = std::move(node->right);
  }
  if (replacement) replacement->parent = parent;

  std::unique_ptr<VariableListNode>& link =
      parent == nullptr ? root_ : (parent->left.get() == node ? parent->left : parent->right);
  std::unique_ptr<VariableListNode> removed = std::move(link);
  link = std::move(replacement);
}

void VariableList::delete_all_arrays() {
  // Iterative, since names made in sorted order form a chain as deep as the
  // list, and with no stack of its own, since it runs at the end of a run
  // that may have used up its memory: the root's left subtree is turned up
  // until the root has none, then the root goes and its right subtree takes
  // its place. A node freed has no subtrees left, so nothing recurses.
  while (root_) {
    if (root_->left) {
      std::unique_ptr<VariableListNode> left = std::move(root_->left);
      root_->left = std::move(left->right);
      left->right = std::move(root_);
      root_ = std::move(left);
    } else {
      std::unique_ptr<VariableListNode> freed = std::move(root_);
      root_ = std::move(freed->right);
    }
  }
}

void VariableList::for_each(const std::function<void(ArrayRecord&)>& visit) const {
  std::vector<VariableListNode*> path;
  VariableListNode* node = root_.get();
  while (node != nullptr || !path.empty()) {
    while (node != nullptr) {
      path.push_back(node);
      node = node->left.get();
    }
    node = path.back();
    path.pop_back();
    visit(*node->record);
    node = node->right.get();
  }
}

}  // namespace gridwork
