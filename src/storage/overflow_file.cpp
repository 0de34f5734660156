#include "storage/overflow_file.h"

#include "platform/file_system.h"
#include "platform/fp_traps.h"

namespace gridwork {

// Registered for the trap handler, which removes every live file when the
// process ends on a floating-point trap.
OverflowFile::OverflowFile(FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {
  register_live_file(path_);
}

OverflowFile::~OverflowFile() {
  files_.remove(path_.c_str());
  unregister_live_file(path_);
}

}  // namespace gridwork
