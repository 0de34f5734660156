#include "storage/array_record.h"

#include <cassert>

#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

namespace {

// The product in 64 bits, held at the first value past the addressable
// limit so that three 32-bit sizes cannot wrap it.
uint64_t true_element_count(const std::vector<uint32_t>& sizes) {
  uint64_t product = 1;
  for (uint32_t size : sizes) {
    product *= size;
    if (product > max_addressable_elements) return max_addressable_elements + 1;
  }
  return product;
}

}  // namespace

std::string ArrayRecord::detail_name() const { return name ? "[" + *name + "]" : work_matrix_text; }

ArrayPtr make_array_record(Session& s, std::optional<std::string> name, uint16_t dimension_count,
                           std::vector<uint32_t> sizes) {
  auto record = std::make_unique<ArrayRecord>();
  record->name = std::move(name);
  if (sizes.empty()) {
    dimension_count = 1;
    sizes.push_back(1);
  }
  if (dimension_count == 0) dimension_count = 1;
  assert(sizes.size() == dimension_count);
  record->dimension_count = dimension_count;
  record->dimension_sizes = std::move(sizes);
  // A size that came from a negative value is a huge unsigned size; such a
  // shape is refused before anything is made, whatever its 32-bit product.
  give_storage(s, *record, true_element_count(record->dimension_sizes), Contents::zeros);
  return record;
}

ArrayPtr make_value_record(std::optional<std::string> name, double value) {
  auto record = std::make_unique<ArrayRecord>();
  record->name = std::move(name);
  record->elements[0] = value;
  return record;
}

ArrayPtr take_spare_record(Session& s) {
  if (s.spare_records.empty()) return std::make_unique<ArrayRecord>();
  ArrayPtr record = std::move(s.spare_records.back());
  s.spare_records.pop_back();
  return record;
}

void free_array_record(Session& s, ArrayPtr record) {
  if (record && !record->name && record->on_file()) {
    s.file_pool.keep(std::move(record->overflow_file), record->element_count);
  }
  bool single_in_memory = record && !record->name && !record->on_file() && record->elements.size() == 1;
  // Otherwise the record goes when this call returns. The session holds
  // room for every spare record from the start, so keeping one never
  // allocates: records are freed when memory has run out, and by
  // destructors.
  if (!single_in_memory || s.spare_records.size() >= max_spare_records) return;
  // A single element in memory has an element count of 1, so with one
  // dimension its size is 1 already; only more dimensions need resetting.
  assert(record->element_count == 1);
  if (record->dimension_count != 1) {
    record->dimension_sizes.assign(1, 1);
    record->dimension_count = 1;
  }
  record->elements[0] = 0.0;
  s.spare_records.push_back(std::move(record));
}

}  // namespace gridwork
