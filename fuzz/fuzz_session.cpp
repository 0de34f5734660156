// libFuzzer target: one whole session on the input bytes as its standard
// input, run to its normal end in a scratch directory of its own. A crash, a
// sanitizer report or a memory overflow file left behind is a fault.
//
// Floating-point traps stay off: a trap is a defined end of the run, and
// with traps off the arithmetic goes on with inf and NaN, where the
// float-cast-overflow check catches every unsafe conversion to an integer.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "driver/main_loop.h"
#include "platform/file_system.h"
#include "session.h"

namespace {

// Enough for a few arrays of millions of elements; a script that wants more
// ends in a storage error instead of filling the disk.
constexpr std::size_t write_budget_bytes = 32u << 20;

// The real file system, with writes and reservations failing once the
// input has used up its budget.
class CappedFileSystem : public gridwork::FileSystem {
 public:
  void reset() { written_ = 0; }
  std::size_t write(const void* buffer, std::size_t bytes, std::FILE* file) override {
    if (bytes > write_budget_bytes - written_) return 0;
    written_ += bytes;
    return FileSystem::write(buffer, bytes, file);
  }
  // Reserved space fills the disk as written bytes do.
  bool allocate(std::FILE* file, uint64_t bytes) override {
    if (bytes > write_budget_bytes - written_) {
      errno = ENOSPC;
      return false;
    }
    written_ += bytes;
    return FileSystem::allocate(file, bytes);
  }

 private:
  std::size_t written_ = 0;  // bytes written for the input in hand
};

// Inputs that could reach outside the scratch directory: a command line
// for the shell, or a history file named by the script. Long searches asked
// for by a huge iteration count are the script's own doing, not a hang.
bool is_unsafe_or_endless(std::string_view data) {
  std::string lowered(data);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  for (std::string_view word : {"command", "history", "_max_iterations"}) {
    if (lowered.find(word) != std::string::npos) return true;
  }
  return false;
}

// The current directory of the process while it fuzzes, one of its own in
// the build's scratch directory. It goes at exit when it is empty; a run
// that crashed leaves its files there to be seen.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    path_ = GRIDWORK_FUZZ_SCRATCH "/run.XXXXXX";
    if (::mkdtemp(path_.data()) == nullptr || ::chdir(path_.c_str()) != 0) {
      std::perror("fuzz_session: scratch directory");
      std::abort();
    }
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() { ::rmdir(path_.c_str()); }

  const std::string& path() const { return path_; }

 private:
  std::string path_;  // made by mkdtemp
};

void abort_if_files_left(const std::string& directory) {
  DIR* listing = ::opendir(".");
  if (listing == nullptr) std::abort();
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::fprintf(stderr, "fuzz_session: file left behind in %s: %s\n", directory.c_str(), entry->d_name);
    std::abort();
  }
  ::closedir(listing);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const ScratchDirectory scratch;
  static CappedFileSystem files;

  std::string_view script(reinterpret_cast<const char*>(data), size);
  if (is_unsafe_or_endless(script)) return 0;

  files.reset();
  {
    std::istringstream input{std::string(script)};
    std::ostringstream console;
    std::ostringstream reports;
    gridwork::Session session(input, console, reports, files);
#ifdef GRIDWORK_FUZZ_IN_MEMORY_LIMIT
    session.in_memory_limit = GRIDWORK_FUZZ_IN_MEMORY_LIMIT;
#endif
    gridwork::start_session(session, {});
    gridwork::run_main_loop(session);
    abort_if_files_left(scratch.path());
  }
  return 0;
}
