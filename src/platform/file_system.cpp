#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gridwork {

namespace {

// The element storage moves blocks of its own, which a stream buffer would
// only cut in two: a buffered stream copies a buffer's worth of a large
// write and writes it on its own before it writes the rest, two system
// calls for every block.
std::FILE* unbuffered(std::FILE* file) {
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// Only a regular file has an identity here: the number of a removed file
// may be given at once to a FIFO or a directory made at its name. A file
// moved over ours existed beside it, so its number is its own.
bool identify(int descriptor, FileIdentity& identity) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  return true;
}

}  // namespace

std::FILE* FileSystem::create_exclusive(const char* path, FileIdentity& made) {
  // O_EXCL makes the existence test and the creation one step.
  int descriptor = ::open(path, O_CREAT | O_EXCL | O_RDWR, 0600);
  if (descriptor < 0) return nullptr;
  std::FILE* file = identify(descriptor, made) ? unbuffered(::fdopen(descriptor, "w+b")) : nullptr;
  if (file == nullptr) {
    int reason = errno;
    ::close(descriptor);
    ::unlink(path);  // the name was ours; leave nothing behind
    errno = reason;
  }
  return file;
}

// O_NOFOLLOW refuses a symbolic link at the name, and the identity any
// other file; O_NONBLOCK keeps a FIFO put there from holding up the open,
// and changes nothing for a regular file.
std::FILE* FileSystem::open(const char* path, const char* mode, const FileIdentity& expected) {
  const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_RDONLY;
  int descriptor = ::open(path, access | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0) return nullptr;
  FileIdentity found;
  if (!identify(descriptor, found) || found != expected) {
    ::close(descriptor);
    errno = ENOENT;
    return nullptr;
  }
  std::FILE* file = unbuffered(::fdopen(descriptor, mode));
  if (file == nullptr) {
    int reason = errno;
    ::close(descriptor);
    errno = reason;
  }
  return file;
}

std::size_t FileSystem::read(void* buffer, std::size_t bytes, std::FILE* file) {
  return std::fread(buffer, 1, bytes, file);
}

std::size_t FileSystem::write(const void* buffer, std::size_t bytes, std::FILE* file) {
  return std::fwrite(buffer, 1, bytes, file);
}

bool FileSystem::seek(std::FILE* file, uint64_t offset) {
  return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// A move can stop short, after a signal or at a size limit of the kernel;
// the rest is moved by another call.
std::size_t FileSystem::read_at(void* buffer, std::size_t bytes, std::FILE* file, uint64_t offset) {
  const int descriptor = ::fileno(file);
  std::size_t done = 0;
  while (done < bytes) {
    ssize_t moved = ::pread(descriptor, static_cast<char*>(buffer) + done, bytes - done,
                            static_cast<off_t>(offset + done));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) break;
    done += static_cast<std::size_t>(moved);
  }
  return done;
}

std::size_t FileSystem::write_at(const void* buffer, std::size_t bytes, std::FILE* file,
                                 uint64_t offset) {
  const int descriptor = ::fileno(file);
  std::size_t done = 0;
  while (done < bytes) {
    ssize_t moved = ::pwrite(descriptor, static_cast<const char*>(buffer) + done, bytes - done,
                             static_cast<off_t>(offset + done));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) break;
    done += static_cast<std::size_t>(moved);
  }
  return done;
}

bool FileSystem::allocate(std::FILE* file, uint64_t bytes) {
  // The stream's buffer goes out first, so that nothing it holds lands on
  // the reserved space afterwards.
  if (std::fflush(file) != 0) return false;
  int result = ::posix_fallocate(::fileno(file), 0, static_cast<off_t>(bytes));
  if (result != 0) {
    errno = result;  // posix_fallocate gives the reason instead of setting errno
    return false;
  }
  return true;
}

bool FileSystem::flush(std::FILE* file) { return std::fflush(file) == 0; }

bool FileSystem::close(std::FILE* file) { return std::fclose(file) == 0; }

bool FileSystem::remove(const char* path) { return ::unlink(path) == 0; }

FileSystem& system_file_system() {
  static FileSystem files;
  return files;
}

}  // namespace gridwork
