#pragma once
// The lines typed at a terminal, kept from one session to the next in
// $XDG_STATE_HOME/gridwork/history (~/.local/state/gridwork/history by
// default), one line a line, readable by the user alone. Each line is
// appended as it is typed, so a run that a signal ends has already written
// everything and has nothing to do in the handler; the file is cut back to
// the last kept_lines when a run ends normally. A directory that is missing
// is made, readable by the user alone; whatever cannot be read or written
// means nothing is recalled or kept, without a word.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridwork {

class RecallFile {
 public:
  static constexpr size_t kept_lines = 1000;

  // Nullopt when no home directory is known.
  static std::optional<RecallFile> locate();

  // The last kept_lines lines, the oldest first.
  std::vector<std::string> lines() const;
  void append(std::string_view line);
  // Keeps the last kept_lines lines, replacing the file in one step, so that
  // a run typing meanwhile loses at most the lines of that moment.
  void trim() const;

 private:
  explicit RecallFile(std::string path) : path_(std::move(path)) {}

  std::string path_;
  bool unwritable_ = false;  // an append failed: no more are tried
};

}  // namespace gridwork
