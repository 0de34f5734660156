#pragma once
// A fresh current directory for the overflow files of one test, under
// TMPDIR (or /tmp); the previous one comes back and the scratch directory
// goes with its contents at the end. Declared before the session of a
// fixture, so that it outlives the session's last removals.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace gridwork {

class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& purpose)
      : previous_(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("gridwork-" + purpose + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::filesystem::filesystem_error("scratch directory", pattern,
                                              std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      found.push_back(entry.path().filename());
    }
    return found;
  }
  size_t file_count() const { return names().size(); }

 private:
  std::filesystem::path previous_;  // working directory before the test
  std::filesystem::path path_;      // the scratch directory
};

}  // namespace gridwork
