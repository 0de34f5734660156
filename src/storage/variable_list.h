#pragma once
// The named arrays, ordered by the exact name in byte order. Only that order
// is ever seen ("show arrays." walks the list in it), so the list is a
// balanced tree: names made in sorted order cost no more than any others.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "storage/array_record.h"

namespace gridwork {

struct Session;

class VariableList {
 public:
  VariableList() = default;
  VariableList(const VariableList&) = delete;
  VariableList& operator=(const VariableList&) = delete;

  bool empty() const { return arrays_.empty(); }

  // The named array, or nullptr when no array has the name.
  ArrayRecord* find_array(std::string_view name);
  // Error 14 above three dimensions; error 8 (" because [%s] already exists",
  // giving the existing record) for a name in use; error 20 when storage
  // cannot be made (nothing linked, nullptr).
  ArrayRecord* insert_array(Session& s, const std::string& name, uint16_t dimension_count,
                            std::vector<uint32_t> sizes);
  // Removes and frees the named array; an unknown name is ignored.
  void delete_array(const std::string& name);
  void delete_all_arrays();
  // Gives the array the storage and shape of `shape`, whose record is left
  // without them.
  void reshape_array(ArrayRecord& array, ArrayRecord& shape);
  // Counts the changes to which arrays exist and to their shapes; whatever
  // was worked out from the list holds while the count stays.
  uint64_t generation() const { return generation_; }
  // Names in ascending byte order.
  void for_each(const std::function<void(ArrayRecord&)>& visit) const;

 private:
  // std::string orders by char_traits<char>, which compares bytes as
  // unsigned values and puts a prefix first: the byte order of the names.
  // The transparent comparison lets a name be looked up without a copy.
  std::map<std::string, ArrayPtr, std::less<>> arrays_;
  uint64_t generation_ = 0;
};

}  // namespace gridwork
