#pragma once
// The system calls of the element storage, behind one small interface so that
// a test can make any one of them fail and check the error path. The streams
// it opens are unbuffered: every read and write is a block of the caller's.
// The interface keeps no state of its own: calls on different streams, and
// positioned moves on one stream, may come from several threads at once.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace gridwork {

// What tells one file on the disk from every other, whatever name it goes
// by: a file put in the place of another has an identity of its own.
struct FileIdentity {
  uint64_t device = 0;  // of the file system that holds the file
  uint64_t inode = 0;   // the file's number on it
  bool operator==(const FileIdentity&) const = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Creates a file that did not exist (exclusive create), open for reading
  // and writing, and gives its identity in `made`; nullptr when the name
  // exists or cannot be made.
  virtual std::FILE* create_exclusive(const char* path, FileIdentity& made);
  // Opens the file at `path` in mode "rb" or "r+b" only when it is the
  // file `expected` identifies: a symbolic link there, or another file put
  // in its place, is refused as a missing file is (nullptr, ENOENT).
  virtual std::FILE* open(const char* path, const char* mode, const FileIdentity& expected);
  virtual std::size_t read(void* buffer, std::size_t bytes, std::FILE* file);
  virtual std::size_t write(const void* buffer, std::size_t bytes, std::FILE* file);
  virtual bool seek(std::FILE* file, uint64_t offset);
  // Moves at byte `offset` of the file and leaves the stream's position as
  // it was, so that several threads can move blocks of one stream at once.
  // Give the bytes moved, fewer after a failure or at the end of the file.
  virtual std::size_t read_at(void* buffer, std::size_t bytes, std::FILE* file, uint64_t offset);
  virtual std::size_t write_at(const void* buffer, std::size_t bytes, std::FILE* file,
                               uint64_t offset);
  // Reserves the first `bytes` bytes of the file on the disk, reading back
  // as zeros, so that a full disk shows now and not at a later write. On
  // failure errno tells why: EOPNOTSUPP or EINVAL when the file system
  // cannot reserve space, so that the caller writes the zeros instead.
  virtual bool allocate(std::FILE* file, uint64_t bytes);
  virtual bool flush(std::FILE* file);
  virtual bool close(std::FILE* file);
  // Removes the name only: a symbolic link put there goes, not the file it
  // names, and a directory stays.
  virtual bool remove(const char* path);
};

// The real file system of the process.
FileSystem& system_file_system();

}  // namespace gridwork
