#pragma once
// The element-access layer: every part reads and writes elements through
// it, whether they live in memory or in a memory overflow file.
//
// A handle is opened for one operation and closed when it goes out of scope.
// Reads and writes are positioned; on file, sequential use moves the file
// only when the position jumps, and block calls move many elements per
// system call. A handle on a record in memory works on its elements.
// Failures raise error 20 with the record's "not found", "can not be read
// from" or "can not be written to" detail.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "storage/array_record.h"

namespace gridwork {

struct Session;

enum class AccessMode { read, write };  // "rb", "r+b"

// What a handle whose file does not open does: raise its "not found" at
// once, or only fail, raising nothing, for an owner that drops the handle
// and gives its work up to an evaluation that meets the failure later in
// its own order.
enum class OpenFailure { raised, waits };

// The elements of an open handle for several threads at once. Every move is
// positioned on its own and changes nothing in the handle, so threads may
// read any elements together and write elements that no other thread
// touches. A failure raises no error, which only the thread that owns the
// handle may do, with ElementHandle::fail.
class SharedElements {
 public:
  bool read(uint32_t position, double* out, uint32_t count) const;
  bool write(uint32_t position, const double* in, uint32_t count) const;

 private:
  friend class ElementHandle;
  SharedElements(ArrayRecord& record, std::FILE* file, bool ok)
      : record_(&record), file_(file), ok_(ok) {}

  ArrayRecord* record_;
  std::FILE* file_;  // none when the elements are in memory
  bool ok_;          // the handle was sound when it was shared
};

class ElementHandle {
 public:
  // Opened with open_elements. The constructor is public only so that a
  // handle can be built in place (std::optional::emplace): a handle neither
  // copies nor moves. Opening and closing are inline for elements in
  // memory, which have nothing to open or close: every operation on single
  // values opens and closes a few handles.
  ElementHandle(Session& s, ArrayRecord& record, AccessMode mode,
                OpenFailure on_failure = OpenFailure::raised)
      : session_(&s), record_(&record), last_was_write_(mode == AccessMode::write) {
    if (record.on_file()) open_file(mode, on_failure);
  }
  ElementHandle(const ElementHandle&) = delete;
  ElementHandle& operator=(const ElementHandle&) = delete;
  // Closes, ignoring the result. An error still waiting goes unraised:
  // a pass that did not close its handle ended for a reason of its own (an
  // error raised, or memory that ran out), which is the one to report.
  ~ElementHandle() {
    read_error_waits_ = false;
    close();
  }

  bool ok() const { return ok_; }  // false after any failure
  ArrayRecord& record() const { return *record_; }

  // Elements position .. position+count-1, in storage order. Inline for
  // elements in memory, which are copied where they are.
  bool read(uint32_t position, double* out, uint32_t count) {
    if (!in_memory_within(position, count)) return read_file(position, out, count);
    std::copy_n(record_->elements.data() + position, count, out);
    return true;
  }
  // The same elements as far as they can be read: gives how many came
  // whole, all `count` or those before the first that can not be read.
  // After fewer the handle has failed and its read error waits, so that
  // the caller first uses the elements that came, as reading element by
  // element would; fail(AccessMode::read) raises it, and so does close.
  uint32_t read_some(uint32_t position, double* out, uint32_t count) {
    if (!in_memory_within(position, count)) return read_file_some(position, out, count);
    std::copy_n(record_->elements.data() + position, count, out);
    return count;
  }
  bool write(uint32_t position, const double* in, uint32_t count) {
    if (!in_memory_within(position, count)) return write_file(position, in, count);
    std::copy_n(in, count, record_->elements.data() + position);
    return true;
  }
  // Flushes written elements and closes; raises the write error of a failed
  // flush, or the read error that a short read left waiting. Idempotent.
  bool close() {
    if (read_error_waits_) raise_read_error();
    return file_ == nullptr ? ok_ : close_file();
  }

  // The elements for other threads while this handle stays open. Shared
  // for writing, the handle counts as written, so that closing it flushes.
  SharedElements share(AccessMode mode) {
    if (mode == AccessMode::write) dirty_ = true;
    return SharedElements(*record_, file_, ok_);
  }
  // Marks the handle failed and raises its read or write error, for a
  // failure that one of its SharedElements met, or that a short read left
  // waiting.
  void fail(AccessMode mode);

 private:
  // A sound handle on elements in memory that hold the whole range; every
  // other case, failures included, is the file path's.
  bool in_memory_within(uint32_t position, uint32_t count) const {
    return ok_ && !record_->on_file() && uint64_t{position} + count <= record_->elements.size();
  }
  void open_file(AccessMode mode, OpenFailure on_failure);
  void raise_read_error();
  bool read_file(uint32_t position, double* out, uint32_t count);
  uint32_t read_file_some(uint32_t position, double* out, uint32_t count);
  bool write_file(uint32_t position, const double* in, uint32_t count);
  bool seek_to(uint32_t position, bool for_write);
  bool close_file();

  Session* session_;
  ArrayRecord* record_;
  std::FILE* file_ = nullptr;   // none when the elements are in memory
  uint64_t file_position_ = 0;  // element position the file stands at
  bool ok_ = true;
  bool read_error_waits_ = false;  // a short read's error, not raised yet
  bool dirty_ = false;             // written since the last flush
  bool last_was_write_ = false;  // a switch between reading and writing needs a seek
};

// While it lives, the reads of one record's file fail from an element on,
// as if the file ended there, or every open of it fails. A pass given up
// at a failed read or open leaves the failure to the evaluation that does
// its work again, which so meets it at the same element, also where the
// fault itself would not come again.
class RecurringReadFailure {
 public:
  RecurringReadFailure() = default;
  RecurringReadFailure(const RecurringReadFailure&) = delete;
  RecurringReadFailure& operator=(const RecurringReadFailure&) = delete;
  ~RecurringReadFailure() { end(); }

  // Reads of `record`, on file, fail from `position` on; a failure kept
  // before is given up.
  void keep(ArrayRecord& record, uint32_t position);
  // Opens of `record`, on file, fail; a failure kept before is given up.
  void keep_failed_open(ArrayRecord& record);

 private:
  void end();

  OverflowFile* file_ = nullptr;
};

// Opens R's elements for one operation; check ok() (error 20 "not found").
inline ElementHandle open_elements(Session& s, ArrayRecord& record, AccessMode mode) {
  return ElementHandle(s, record, mode);
}

// One element at a position; 0.0 after an error.
inline double read_element(ElementHandle& file, uint32_t position) {
  double value = 0.0;
  return file.read(position, &value, 1) ? value : 0.0;
}
inline bool write_element(ElementHandle& file, uint32_t position, double value) {
  return file.write(position, &value, 1);
}

// Element 0 of a record in one call: opens, reads or writes, closes.
// read_first_element gives 0.0 after an error; write_first_element writes
// nothing when an error is already set.
double read_first_element(Session& s, ArrayRecord& record);
void write_first_element(Session& s, ArrayRecord& record, double value);
// Writes element 0 even when an error is set: a numerical method gives its
// variable back its value after a failure. Keeps the error that was set.
void restore_first_element(Session& s, ArrayRecord& record, double value);

// What the elements of a record given storage hold: zeros, or, for a work
// matrix whose operation writes every element before anything reads it,
// whatever a file kept in the session's pool holds.
enum class Contents { zeros, written_first };

// Gives a fresh record (one element 0.0 in memory, its dimensions already
// set) `element_count` elements: in memory up to the in-memory limit while
// a zeroed block of them can be had, otherwise in a memory overflow file,
// a kept one when the contents allow, or a new one of zeros. A count past
// the addressable elements is refused with error 20 "is too large", and the
// record then holds no elements.
void give_storage(Session& s, ArrayRecord& record, uint64_t element_count, Contents contents);

// The storage of a fresh work matrix of a set element count.
inline void give_storage(Session& s, ArrayRecord& record) {
  give_storage(s, record, record.element_count, Contents::written_first);
}

// Elements moved per block in whole-array passes (64 KiB of doubles). The
// stress build makes blocks small, so that short scripts cross their
// boundaries.
#ifndef GRIDWORK_BLOCK_ELEMENTS
#define GRIDWORK_BLOCK_ELEMENTS 8192
#endif
inline constexpr uint32_t block_elements = GRIDWORK_BLOCK_ELEMENTS;
static_assert(block_elements > 0);

}  // namespace gridwork
