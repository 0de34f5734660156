/*
 * Closes the transcript; clearing the handle makes the destructor's later close harmless.
 */
#include "output/history_file.h"

namespace gridwork {

void HistoryFile::close() {
  if (file == nullptr) return;
  std::fclose(file);
  file = nullptr;
}

}  // namespace gridwork
