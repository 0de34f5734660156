#pragma once
// The descriptor of every array: named arrays and variables, special
// variables, literal operands and internal work matrices.
//
// Storage order: the second subscript varies fastest, then the first, then
// the third. Element position of 1-based subscripts s1, s2, s3 in sizes
// d1, d2, d3: (s3-1)*d1*d2 + (s1-1)*d2 + (s2-1).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/overflow_file.h"

namespace gridwork {

struct Session;

// Largest element count held in memory: one block of at most 65,535 bytes.
#ifndef GRIDWORK_IN_MEMORY_LIMIT
#define GRIDWORK_IN_MEMORY_LIMIT 8191
#endif
inline constexpr uint32_t default_in_memory_limit = GRIDWORK_IN_MEMORY_LIMIT;

// Largest element count a memory overflow file can address: byte offsets
// must stay within a 32-bit signed file position.
inline constexpr uint64_t max_addressable_elements = 268435455;

inline constexpr const char* work_matrix_text = "--INTERNAL WORK MATRIX--";

struct ArrayRecord {
  std::optional<std::string> name;               // as typed, case kept; none for work matrices and literals
  std::unique_ptr<OverflowFile> overflow_file;   // the file holding the elements, or none when in memory
  uint32_t element_count = 1;                    // product of the sizes
  std::vector<uint32_t> dimension_sizes{1};      // first dimension first; dimension_count entries
  uint16_t dimension_count = 1;                  // 1 to max_dimensions
  std::vector<double> elements{0.0};             // the elements in memory; empty when on file

  bool on_file() const { return overflow_file != nullptr; }
  // A single element at hand without a file.
  bool single_in_memory() const { return element_count == 1 && !on_file() && !elements.empty(); }
  // "[name]" for a named record, the work matrix text otherwise: the form
  // in which storage error details name a record.
  std::string detail_name() const;
};

using ArrayPtr = std::unique_ptr<ArrayRecord>;

// Makes a record with zeroed storage: in memory up to the session's in-memory
// limit, otherwise in a new memory overflow file. A dimension count of 0
// becomes 1; empty sizes become one dimension of size 1. Always gives a
// record; when its storage cannot be set up, error 20 is raised and the
// record (with whatever it holds) is the caller's to drop.
ArrayPtr make_array_record(Session& s, std::optional<std::string> name, uint16_t dimension_count,
                           std::vector<uint32_t> sizes);

// A single-element record held in memory whatever the limit: literal
// operands and special variables.
ArrayPtr make_value_record(std::optional<std::string> name, double value);

// Enough for the literals and single values of the longest statement.
inline constexpr size_t max_spare_records = 101;

// A record as a fresh ArrayRecord is (no name, one dimension of size 1, one
// element 0.0 in memory), taken from the session's spare records when it
// has one. Literal operands and work matrices come and go with every
// statement; reusing their records spares the allocations.
ArrayPtr take_spare_record(Session& s);

// Frees the record and everything it owns; an unnamed single element in
// memory is kept among the session's spare records instead, in its fresh
// state, while there is room, and the file of an unnamed record in the
// session's pool of files.
void free_array_record(Session& s, ArrayPtr record);

}  // namespace gridwork
