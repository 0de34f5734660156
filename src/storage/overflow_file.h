#pragma once
// Ownership of one memory overflow file: the path lives as long as its
// record, and the file is removed from the disk when the record goes. The
// file is the one made at the path, known by its identity: whatever is put
// at the path behind the program's back is not it.
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace gridwork {

class OverflowFile {
 public:
  // Takes over the file just made at `path`; made and taken over while an
  // EndSignalsHeld lives, so that no signal finds the file unowned.
  OverflowFile(FileSystem& files, std::string path, FileIdentity identity);
  OverflowFile(const OverflowFile&) = delete;
  OverflowFile& operator=(const OverflowFile&) = delete;
  ~OverflowFile();  // removes the file; a failed removal is not reported

  const std::string& path() const { return path_; }
  const FileIdentity& identity() const { return identity_; }
  FileSystem& files() const { return files_; }

  // The first element that no read gives, as if the file ended there; past
  // every element but while a RecurringReadFailure keeps a failed read.
  uint32_t reads_fail_from() const { return reads_fail_from_; }
  void fail_reads_from(uint32_t position) { reads_fail_from_ = position; }
  // Whether every open fails, as if the file were not there: only while a
  // RecurringReadFailure keeps a failed open.
  bool opens_fail() const { return opens_fail_; }
  void fail_opens() { opens_fail_ = true; }
  void end_read_failure() {
    reads_fail_from_ = UINT32_MAX;
    opens_fail_ = false;
  }

 private:
  FileSystem& files_;
  std::string path_;
  FileIdentity identity_;  // of the file made at path_
  uint32_t reads_fail_from_ = UINT32_MAX;
  bool opens_fail_ = false;
};

}  // namespace gridwork
