#pragma once
// The memory overflow files of freed work matrices, kept for the next work
// matrix of the same element count: the pages of a kept file are written
// over instead of being made, zeroed and freed again for every result. A
// kept file is still this run's, the one made for it at its path, and stays
// registered for the end-signal cleanup; it is removed when the pool lets
// it go, and at the latest with the session.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "storage/overflow_file.h"

namespace gridwork {

// The bytes of files kept at most. A larger file is kept alone, the others
// let go for it, so that results of one large size still reuse their
// pages: the disk then holds at most one file beyond the arrays in use.
inline constexpr uint64_t file_pool_bytes = uint64_t{256} << 20;
// The files kept at most, room for which the pool holds from the start.
inline constexpr size_t file_pool_files = 16;

class FilePool {
 public:
  FilePool() { kept_.reserve(file_pool_files); }

  // Keeps the file of a freed record of `element_count` elements, letting
  // the oldest go while there is no room for it. Never allocates: records
  // are freed when memory has run out, and by destructors.
  void keep(std::unique_ptr<OverflowFile> file, uint32_t element_count) noexcept;
  // The newest kept file of exactly `element_count` elements; none when
  // there is none. Its elements are those of its last record.
  std::unique_ptr<OverflowFile> take(uint32_t element_count);

  // Lets every kept file go, keeping the room for them.
  void clear() noexcept {
    kept_.clear();
    bytes_ = 0;
  }

  size_t size() const { return kept_.size(); }

 private:
  struct Kept {
    std::unique_ptr<OverflowFile> file;
    uint32_t element_count;
  };
  static uint64_t bytes_of(uint32_t element_count) {
    return uint64_t{element_count} * sizeof(double);
  }

  std::vector<Kept> kept_;  // oldest first
  uint64_t bytes_ = 0;      // of the kept files
};

}  // namespace gridwork
