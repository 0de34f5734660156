/*
 * Files join at the back, leave from the front when room is short, and are searched from the back,
 * with the byte total adjusted at each step.
 */
#include "storage/file_pool.h"

#include <iterator>
#include <utility>

namespace gridwork {

void FilePool::keep(std::unique_ptr<OverflowFile> file, uint32_t element_count) noexcept {
  const uint64_t bytes = bytes_of(element_count);
  while (!kept_.empty() && (kept_.size() == file_pool_files || bytes_ + bytes > file_pool_bytes)) {
    bytes_ -= bytes_of(kept_.front().element_count);
    kept_.erase(kept_.begin());
  }
  // A failure kept for the evaluation of its last record is not the next
  // record's.
  file->end_read_failure();
  // At most 15 entries are left here, so the push stays within the reserved room.
  kept_.push_back({std::move(file), element_count});
  bytes_ += bytes;
}

std::unique_ptr<OverflowFile> FilePool::take(uint32_t element_count) {
  for (auto kept = kept_.rbegin(); kept != kept_.rend(); ++kept) {
    if (kept->element_count != element_count) continue;
    std::unique_ptr<OverflowFile> file = std::move(kept->file);
    bytes_ -= bytes_of(element_count);
    // base() stands one entry past its reverse iterator, so advancing first makes it name this
    // entry.
    kept_.erase(std::next(kept).base());
    return file;
  }
  return nullptr;
}

}  // namespace gridwork
