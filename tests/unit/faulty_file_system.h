#pragma once
// A file system that passes every call to the real one, except one chosen
// call that fails: the Nth from the moment it is armed, counting every call
// or only those of one kind. It also counts the calls of each kind, so a
// test can see how many system calls an operation made. A positioned read
// or write counts as a read or write. The calls may come from several
// threads at once: exactly one of them is the Nth.
#include <array>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <optional>

#include "platform/file_system.h"

namespace gridwork {

enum class FileCall { create, open, read, write, seek, flush, close, remove, allocate };

class FaultyFileSystem : public FileSystem {
 public:
  // nth = 1 makes the next matching call fail. errno is set to `reason`
  // (EEXIST makes a create look like a taken name, EOPNOTSUPP an allocate
  // on a file system that cannot reserve space).
  void fail_at(unsigned nth, std::optional<FileCall> kind = std::nullopt, int reason = EIO) {
    std::lock_guard<std::mutex> hold(mutex_);
    countdown_ = nth;
    kind_ = kind;
    reason_ = reason;
    fired_ = false;
  }
  void heal() {
    std::lock_guard<std::mutex> hold(mutex_);
    countdown_ = 0;
  }
  bool fired() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return fired_;
  }
  FileCall failed_call() const {  // the kind that failed, once fired
    std::lock_guard<std::mutex> hold(mutex_);
    return failed_call_;
  }
  unsigned calls(FileCall kind) const {
    std::lock_guard<std::mutex> hold(mutex_);
    return calls_[static_cast<size_t>(kind)];
  }
  void reset_counts() {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.fill(0);
  }

  std::FILE* create_exclusive(const char* path, FileIdentity& made) override {
    if (fails(FileCall::create)) return nullptr;
    return FileSystem::create_exclusive(path, made);
  }
  std::FILE* open(const char* path, const char* mode, const FileIdentity& expected) override {
    if (fails(FileCall::open)) return nullptr;
    return FileSystem::open(path, mode, expected);
  }
  std::size_t read(void* buffer, std::size_t bytes, std::FILE* file) override {
    if (fails(FileCall::read)) return 0;
    return FileSystem::read(buffer, bytes, file);
  }
  std::size_t write(const void* buffer, std::size_t bytes, std::FILE* file) override {
    if (fails(FileCall::write)) return 0;
    return FileSystem::write(buffer, bytes, file);
  }
  std::size_t read_at(void* buffer, std::size_t bytes, std::FILE* file, uint64_t offset) override {
    if (fails(FileCall::read)) return 0;
    return FileSystem::read_at(buffer, bytes, file, offset);
  }
  std::size_t write_at(const void* buffer, std::size_t bytes, std::FILE* file,
                       uint64_t offset) override {
    if (fails(FileCall::write)) return 0;
    return FileSystem::write_at(buffer, bytes, file, offset);
  }
  bool seek(std::FILE* file, uint64_t offset) override {
    if (fails(FileCall::seek)) return false;
    return FileSystem::seek(file, offset);
  }
  // Every allocate from now on fails as on a file system that cannot
  // reserve space, so that the zeros are written instead.
  void refuse_reservations() { refuse_reservations_ = true; }

  bool allocate(std::FILE* file, uint64_t bytes) override {
    if (fails(FileCall::allocate)) return false;
    if (refuse_reservations_) {
      errno = EOPNOTSUPP;
      return false;
    }
    return FileSystem::allocate(file, bytes);
  }
  bool flush(std::FILE* file) override {
    if (fails(FileCall::flush)) return false;
    return FileSystem::flush(file);
  }
  // A failed close still releases the stream, as fclose does.
  bool close(std::FILE* file) override {
    bool failing = fails(FileCall::close);
    return FileSystem::close(file) && !failing;
  }
  bool remove(const char* path) override {
    if (fails(FileCall::remove)) return false;
    return FileSystem::remove(path);
  }

 protected:
  // Told at the moment the armed call fails, before the caller sees it.
  virtual void failed(FileCall) {}

 private:
  bool fails(FileCall call) {
    std::lock_guard<std::mutex> hold(mutex_);
    ++calls_[static_cast<size_t>(call)];
    if (countdown_ == 0 || (kind_ && *kind_ != call)) return false;
    if (--countdown_ != 0) return false;
    fired_ = true;
    failed_call_ = call;
    failed(call);
    errno = reason_;
    return true;
  }

  mutable std::mutex mutex_;          // guards everything below
  std::array<unsigned, 9> calls_{};   // calls made, by kind
  unsigned countdown_ = 0;            // matching calls left until the failure; 0 when disarmed
  std::optional<FileCall> kind_;      // only calls of this kind count, when set
  int reason_ = EIO;                  // errno of the failed call
  bool fired_ = false;                // the armed failure happened
  bool refuse_reservations_ = false;  // every allocate fails with EOPNOTSUPP
  FileCall failed_call_ = FileCall::create;  // kind of the call that failed
};

}  // namespace gridwork
