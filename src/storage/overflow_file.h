#pragma once
// Ownership of one memory overflow file: the path lives as long as its
// record, and the file is removed from the disk when the record goes.
#include <string>

namespace gridwork {

class FileSystem;

class OverflowFile {
 public:
  // Takes over the file just made at `path`; made and taken over while an
  // EndSignalsHeld lives, so that no signal finds the file unowned.
  OverflowFile(FileSystem& files, std::string path);
  OverflowFile(const OverflowFile&) = delete;
  OverflowFile& operator=(const OverflowFile&) = delete;
  ~OverflowFile();  // removes the file; a failed removal is not reported

  const std::string& path() const { return path_; }
  FileSystem& files() const { return files_; }

 private:
  FileSystem& files_;
  std::string path_;
};

}  // namespace gridwork
