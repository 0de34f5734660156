#include "storage/element_storage.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <new>
#include <utility>
#include <vector>

#include "core/error.h"
#include "platform/file_system.h"
#include "platform/end_signals.h"
#include "platform/temp_file.h"
#include "session.h"

namespace gridwork {

// The files hold the bytes of the doubles as they are in memory.
static_assert(std::endian::native == std::endian::little,
              "memory overflow files hold little-endian doubles");

namespace {

constexpr const char* not_found = "not found";
constexpr const char* unreadable = "can not be read from";
constexpr const char* unwritable = "can not be written to";
constexpr const char* too_large = "is too large";

// The first error wins: a later failure in the same operation, or in a
// restore after an error, leaves the error already set. The name is
// formatted where it is, without a copy: a handle's destructor reports
// here, and must not allocate.
void storage_error(Session& s, const ArrayRecord& record, const char* what) {
  if (s.failed()) return;
  if (record.name) {
    raise_error(s, ErrorCode::overflow_file_fault, "[%s] %s", record.name->c_str(), what);
  } else {
    raise_error(s, ErrorCode::overflow_file_fault, "%s %s", work_matrix_text, what);
  }
}

// Positions past the elements are refused rather than read or written, so
// that no caller can run over a block or grow a file.
bool within(const ArrayRecord& record, uint32_t position, uint32_t count) {
  uint64_t end = uint64_t{position} + count;
  return end <= (record.on_file() ? record.element_count : record.elements.size());
}

// Writes `count` zeros a block at a time from the file's start and flushes.
bool write_zeros(FileSystem& files, std::FILE* file, uint32_t count) {
  std::vector<double> zeros(std::min(count, block_elements), 0.0);
  for (uint32_t left = count; left > 0;) {
    uint32_t block = std::min(left, block_elements);
    size_t bytes = size_t{block} * sizeof(double);
    if (files.write(zeros.data(), bytes, file) != bytes) return false;
    left -= block;
  }
  return files.flush(file);
}

// How many of `count` elements from `position` on a read may give: all but
// those from the element on which a RecurringReadFailure keeps failing.
uint32_t readable(const ArrayRecord& record, uint32_t position, uint32_t count) {
  const uint32_t end = record.overflow_file->reads_fail_from();
  if (position >= end) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(count, end - position));
}

// Gives the record a zeroed block of element_count elements in memory;
// false, with the record unchanged, when the block cannot be had.
bool hold_in_memory(ArrayRecord& record) noexcept {
  try {
    record.elements.assign(record.element_count, 0.0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Gives the file `count` zeros from its start: reserved space reads back
// as zeros and costs no writing, yet a full disk still shows here; where
// the file system cannot reserve space, the zeros are written. On failure
// errno tells why.
bool fill_with_zeros(FileSystem& files, std::FILE* file, uint32_t count) {
  if (files.allocate(file, uint64_t{count} * sizeof(double))) return true;
  if (errno != EOPNOTSUPP && errno != EINVAL) return false;
  return write_zeros(files, file, count);
}

// A new memory overflow file of element_count zeros.
void create_overflow_file(Session& s, ArrayRecord& record) {
  record.elements.clear();
  record.elements.shrink_to_fit();
  TempFile made;
  {
    // A signal between the create and the registration would leave the
    // file behind.
    EndSignalsHeld held;
    made = create_temp_file(s.files);
    if (made.file == nullptr) {
      storage_error(s, record, not_found);
      return;
    }
    // Owned from here on, so the file goes with the record even when
    // filling it fails. Until then it is ours to remove, also when memory
    // runs out for its owner.
    try {
      record.overflow_file = std::make_unique<OverflowFile>(s.files, made.path, made.identity);
    } catch (const std::bad_alloc&) {
      s.files.close(made.file);
      s.files.remove(made.path.c_str());
      throw;
    }
  }

  bool written = fill_with_zeros(s.files, made.file, record.element_count);
  // The kept files hold disk space that a new file may need: on a full
  // disk they go, and the zeros are tried once more from the start, before
  // the new file is given up.
  if (!written && (errno == ENOSPC || errno == EDQUOT) && s.file_pool.size() > 0) {
    s.file_pool.clear();
    written = s.files.seek(made.file, 0) && fill_with_zeros(s.files, made.file, record.element_count);
  }
  if (!s.files.close(made.file)) written = false;
  if (!written) storage_error(s, record, unwritable);
}

// Gives the record a file of the session's pool when one of its element
// count is kept. A kept file that is gone from its name, or was replaced
// there, behind the program's back is no longer this run's to use: it
// goes, and the next one is tried. Any other failure to open it is the
// record's, as a failure to create a file would be.
bool take_kept_file(Session& s, ArrayRecord& record) {
  for (;;) {
    std::unique_ptr<OverflowFile> file = s.file_pool.take(record.element_count);
    if (!file) return false;
    errno = 0;
    std::FILE* opened = s.files.open(file->path().c_str(), "rb", file->identity());
    if (opened == nullptr && (errno == ENOENT || errno == ELOOP)) continue;
    record.elements.clear();
    record.elements.shrink_to_fit();
    if (opened == nullptr) {
      storage_error(s, record, not_found);
      return true;
    }
    s.files.close(opened);
    record.overflow_file = std::move(file);
    return true;
  }
}

}  // namespace

void RecurringReadFailure::keep(ArrayRecord& record, uint32_t position) {
  assert(record.on_file());
  end();
  file_ = record.overflow_file.get();
  file_->fail_reads_from(position);
}

void RecurringReadFailure::keep_failed_open(ArrayRecord& record) {
  assert(record.on_file());
  end();
  file_ = record.overflow_file.get();
  file_->fail_opens();
}

void RecurringReadFailure::end() {
  if (file_ != nullptr) file_->end_read_failure();
  file_ = nullptr;
}

void ElementHandle::open_file(AccessMode mode, OpenFailure on_failure) {
  const OverflowFile& overflow = *record_->overflow_file;
  if (!overflow.opens_fail()) {
    file_ = overflow.files().open(overflow.path().c_str(), mode == AccessMode::read ? "rb" : "r+b",
                                  overflow.identity());
  }
  if (file_ == nullptr) {
    ok_ = false;
    if (on_failure == OpenFailure::raised) storage_error(*session_, *record_, not_found);
  }
}

void ElementHandle::raise_read_error() {
  read_error_waits_ = false;
  ok_ = false;
  storage_error(*session_, *record_, unreadable);
}

bool SharedElements::read(uint32_t position, double* out, uint32_t count) const {
  if (!ok_ || !within(*record_, position, count)) return false;
  if (!record_->on_file()) {
    std::copy_n(record_->elements.data() + position, count, out);
    return true;
  }
  if (file_ == nullptr || readable(*record_, position, count) < count) return false;
  size_t bytes = size_t{count} * sizeof(double);
  return record_->overflow_file->files().read_at(out, bytes, file_,
                                                 uint64_t{position} * sizeof(double)) == bytes;
}

bool SharedElements::write(uint32_t position, const double* in, uint32_t count) const {
  if (!ok_ || !within(*record_, position, count)) return false;
  if (!record_->on_file()) {
    std::copy_n(in, count, record_->elements.data() + position);
    return true;
  }
  size_t bytes = size_t{count} * sizeof(double);
  return file_ != nullptr && record_->overflow_file->files().write_at(
                                 in, bytes, file_, uint64_t{position} * sizeof(double)) == bytes;
}

void ElementHandle::fail(AccessMode mode) {
  ok_ = false;
  read_error_waits_ = false;
  storage_error(*session_, *record_, mode == AccessMode::read ? unreadable : unwritable);
}

// Here the elements are on file, or the range lies past them.
bool ElementHandle::read_file(uint32_t position, double* out, uint32_t count) {
  if (read_file_some(position, out, count) == count) return true;
  if (read_error_waits_) raise_read_error();
  return false;
}

// A partial element at the end of a short read counts as not read: an
// element is its 8 bytes or nothing.
uint32_t ElementHandle::read_file_some(uint32_t position, double* out, uint32_t count) {
  if (!ok_) return 0;
  if (!within(*record_, position, count) || file_ == nullptr) {
    ok_ = false;
    read_error_waits_ = true;
    return 0;
  }
  const uint32_t may_read = readable(*record_, position, count);
  size_t got = 0;
  if (may_read > 0) {
    if (!seek_to(position, false)) return 0;
    size_t bytes = size_t{may_read} * sizeof(double);
    got = record_->overflow_file->files().read(out, bytes, file_);
  }
  if (got != size_t{count} * sizeof(double)) {
    ok_ = false;
    read_error_waits_ = true;
    return static_cast<uint32_t>(got / sizeof(double));
  }
  file_position_ += count;
  return count;
}

// A write of no elements, the share of a read that gave none, moves
// nothing.
bool ElementHandle::write_file(uint32_t position, const double* in, uint32_t count) {
  if (!ok_) return false;
  if (count == 0) return true;
  if (!within(*record_, position, count) || file_ == nullptr) {
    ok_ = false;
    storage_error(*session_, *record_, unwritable);
    return false;
  }
  if (!seek_to(position, true)) return false;
  size_t bytes = size_t{count} * sizeof(double);
  dirty_ = true;
  if (record_->overflow_file->files().write(in, bytes, file_) != bytes) {
    ok_ = false;
    storage_error(*session_, *record_, unwritable);
    return false;
  }
  file_position_ += count;
  return true;
}

// A stream that changes between reading and writing must be positioned in
// between, even when it already stands at the right place.
bool ElementHandle::seek_to(uint32_t position, bool for_write) {
  if (position == file_position_ && for_write == last_was_write_) return true;
  if (!record_->overflow_file->files().seek(file_, uint64_t{position} * sizeof(double))) {
    ok_ = false;
    storage_error(*session_, *record_, for_write ? unwritable : unreadable);
    return false;
  }
  file_position_ = position;
  last_was_write_ = for_write;
  return true;
}

// The flush at the end of the operation is what makes every written
// element reach the file before the next operation, and where a full disk
// shows.
bool ElementHandle::close_file() {
  FileSystem& files = record_->overflow_file->files();
  bool flushed = !dirty_ || files.flush(file_);
  bool closed = files.close(file_);
  file_ = nullptr;
  if (dirty_ && !(flushed && closed)) {
    ok_ = false;
    storage_error(*session_, *record_, unwritable);
  }
  dirty_ = false;
  return ok_;
}

// A single value in memory, the usual record here, is taken where it is;
// a handle would do the same with more steps.
double read_first_element(Session& s, ArrayRecord& record) {
  if (!record.on_file() && !record.elements.empty()) return record.elements[0];
  ElementHandle file = open_elements(s, record, AccessMode::read);
  double value = read_element(file, 0);
  return file.close() ? value : 0.0;
}

void write_first_element(Session& s, ArrayRecord& record, double value) {
  if (s.failed()) return;
  restore_first_element(s, record, value);
}

void restore_first_element(Session& s, ArrayRecord& record, double value) {
  if (!record.on_file() && !record.elements.empty()) {
    record.elements[0] = value;
    return;
  }
  ElementHandle file = open_elements(s, record, AccessMode::write);
  write_element(file, 0, value);
  file.close();
}

void give_storage(Session& s, ArrayRecord& record, uint64_t element_count, Contents contents) {
  assert(!record.on_file() && record.elements.size() == 1 && record.elements[0] == 0.0);
  // Nothing is made for such a count: the refused record holds no
  // elements, so nothing can read past them.
  if (element_count > max_addressable_elements) {
    record.element_count = 0;
    record.elements.clear();
    storage_error(s, record, too_large);
    return;
  }
  record.element_count = static_cast<uint32_t>(element_count);
  bool in_memory = record.element_count <= s.in_memory_limit &&
                   (record.element_count == record.elements.size() || hold_in_memory(record));
  if (in_memory) return;
  if (contents == Contents::written_first && take_kept_file(s, record)) return;
  create_overflow_file(s, record);
}

}  // namespace gridwork
