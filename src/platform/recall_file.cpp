/*
 * Stores a history of lines in a plain text file that is opened afresh for each operation, so no
 * descriptor is held between calls. Reading and trimming share one path: the whole file is loaded,
 * then cut into lines from its end. Appending makes missing directories only when the first open
 * fails for want of them. Trimming writes a temporary file beside the history and renames it over
 * the old one.
 */
#include "platform/recall_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/end_signals.h"
#include "platform/write_all.h"

namespace gridwork {

namespace {

constexpr mode_t private_file = 0600;
constexpr mode_t private_directory = 0700;

std::string read_all(const std::string& path) {
  std::string text;
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return text;
  char block[65536];
  ssize_t got = 0;
  // A read interrupted by a signal is tried again; any other error ends the loop with `got`
  // negative.
  while ((got = ::read(descriptor, block, sizeof block)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) text.append(block, static_cast<size_t>(got));
  }
  ::close(descriptor);
  // A partial text is dropped after an error, so that trim never replaces the file with just the
  // part that could be read.
  return got < 0 ? std::string() : text;
}

// Walks backwards from the end, so only the wanted lines are copied, then reverses them. With
// "a\nb\nc\n" and a count of 2 it finds "c", then "b", and returns "b", "c".
std::vector<std::string> last_lines(std::string_view text, size_t count) {
  std::vector<std::string> lines;
  size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;
  while (end > 0 && lines.size() < count) {
    size_t start = text.rfind('\n', end - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    lines.emplace_back(text.substr(start, end - start));
    end = start == 0 ? 0 : start - 1;
  }
  return {lines.rbegin(), lines.rend()};
}

// The directories up to the file, each made when missing.
bool make_directories(const std::string& path) {
  // The search starts at 1 to skip the root's slash; the part after the last slash is the file and
  // is not made.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string directory = path.substr(0, slash);
    if (::mkdir(directory.c_str(), private_directory) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A name for the replacement beside the file, removed unless it took the
// file's place.
class Replacement {
 public:
  explicit Replacement(const std::string& path) : path_(path + ".XXXXXX") {
    descriptor_ = ::mkostemp(path_.data(), O_CLOEXEC);
  }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() {
    if (descriptor_ >= 0) ::close(descriptor_);
    // Without a descriptor no file was made, so there is nothing of ours to unlink.
    if (!renamed_ && descriptor_ >= 0) ::unlink(path_.c_str());
  }

  bool write(std::string_view text) { return descriptor_ >= 0 && write_all(descriptor_, text); }
  // Call only after a successful write, since it needs an open descriptor. The mode is set before
  // the rename, so the file never appears under its final name with another one.
  void take_place_of(const std::string& path) {
    renamed_ = ::fchmod(descriptor_, private_file) == 0 && ::rename(path_.c_str(), path.c_str()) == 0;
  }

 private:
  std::string path_;
  int descriptor_ = -1;
  bool renamed_ = false;
};

}  // namespace

std::optional<RecallFile> RecallFile::locate() {
  // A relative directory is to be ignored, as though it were not set.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return RecallFile(std::string(state) + "/gridwork/history");
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return RecallFile(std::string(home) + "/.local/state/gridwork/history");
}

std::vector<std::string> RecallFile::lines() const { return last_lines(read_all(path_), kept_lines); }

void RecallFile::append(std::string_view line) {
  if (unwritable_) return;
  int descriptor = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, private_file);
  if (descriptor < 0 && errno == ENOENT && make_directories(path_))
    descriptor = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, private_file);
  if (descriptor < 0) {
    unwritable_ = true;
    return;
  }
  std::string text(line);
  text += '\n';
  // One write, so that the lines of two runs at once never interleave.
  if (!write_all(descriptor, text)) unwritable_ = true;
  ::close(descriptor);
}

void RecallFile::trim() const {
  const std::string text = read_all(path_);
  // One line more than is kept shows whether the file is too long: 1001 found means that the first
  // is dropped and 1000 are written.
  const std::vector<std::string> kept = last_lines(text, kept_lines + 1);
  if (kept.size() <= kept_lines) return;
  std::string trimmed;
  for (size_t i = 1; i < kept.size(); ++i) trimmed += kept[i] + '\n';
  // A signal meanwhile would leave the replacement behind.
  EndSignalsHeld held;
  Replacement replacement(path_);
  if (replacement.write(trimmed)) replacement.take_place_of(path_);
}

}  // namespace gridwork
