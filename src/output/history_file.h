#pragma once
// The optional transcript of a run: input lines and everything printed while
// it is open. Opening it is the user's own request, so no name is refused;
// only the file of the script being read cannot be its own transcript.
#include <cstdio>
#include <string>

namespace gridwork {

struct HistoryFile {
  std::FILE* file = nullptr;                // open for appending, or none
  std::string name = "<no history opened>"; // last name asked for, kept after closing

  HistoryFile() = default;
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;
  ~HistoryFile() { close(); }

  bool is_open() const { return file != nullptr; }
  void close();
};

}  // namespace gridwork
