#include "storage/overflow_file.h"

#include "platform/end_signals.h"

namespace gridwork {

// Registered for the signal handlers, which remove every live file when the
// process ends on a floating-point trap or a signal. The maker holds the end
// signals back from the file's creation to here.
OverflowFile::OverflowFile(FileSystem& files, std::string path, FileIdentity identity)
    : files_(files), path_(std::move(path)), identity_(identity) {
  register_live_file(path_);
}

OverflowFile::~OverflowFile() {
  EndSignalsHeld held;
  files_.remove(path_.c_str());
  unregister_live_file(path_);
}

}  // namespace gridwork
