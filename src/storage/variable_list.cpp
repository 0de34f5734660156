/*
 * Holds the records in an ordered map and raises a counter when arrays are added, removed or
 * reshaped. A record stays in place through insertions and reshaping, so a pointer to it holds
 * until its array is deleted.
 */
#include "storage/variable_list.h"

#include <utility>

#include "core/error.h"
#include "core/limits.h"
#include "session.h"

namespace gridwork {

ArrayRecord* VariableList::find_array(std::string_view name) {
  auto entry = arrays_.find(name);
  return entry == arrays_.end() ? nullptr : entry->second.get();
}

ArrayRecord* VariableList::insert_array(Session& s, const std::string& name, uint16_t dimension_count,
                                        std::vector<uint32_t> sizes) {
  if (dimension_count > max_dimensions) {
    raise_error(s, ErrorCode::too_many_dimensions);
    return nullptr;
  }
  // Gives the entry of that name or, failing that, the one a new name goes before, which
  // emplace_hint then uses to save a second search.
  auto place = arrays_.lower_bound(name);
  if (place != arrays_.end() && place->first == name) {
    raise_error(s, ErrorCode::cannot_create_array, " because [%s] already exists", name.c_str());
    return place->second.get();
  }
  ArrayPtr record = make_array_record(s, name, dimension_count, std::move(sizes));
  // Neither the map nor the count has changed yet, so a failure leaves the list as it was.
  if (s.failed()) return nullptr;
  auto made = arrays_.emplace_hint(place, name, std::move(record));
  ++generation_;
  return made->second.get();
}

void VariableList::delete_array(const std::string& name) {
  if (arrays_.erase(name) != 0) ++generation_;
}

void VariableList::delete_all_arrays() {
  arrays_.clear();
  ++generation_;
}

void VariableList::reshape_array(ArrayRecord& array, ArrayRecord& shape) {
  array.overflow_file = std::move(shape.overflow_file);
  array.element_count = shape.element_count;
  array.dimension_sizes = std::move(shape.dimension_sizes);
  array.dimension_count = shape.dimension_count;
  array.elements = std::move(shape.elements);
  ++generation_;
}

// The visitor must not delete the array it is given: that would invalidate the iterator this loop
// advances next.
void VariableList::for_each(const std::function<void(ArrayRecord&)>& visit) const {
  for (const auto& [name, record] : arrays_) visit(*record);
}

}  // namespace gridwork
