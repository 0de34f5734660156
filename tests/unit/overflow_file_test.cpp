// An end signal that comes while an overflow file is being made or removed
// waits until the file and the handler's registry agree: it neither leaves
// the new file behind nor removes a file of the same name made by someone
// else after ours went. Each case runs in a child process that the signal
// ends.
#include "arrays/overflow_file.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "arrays/array_record.h"
#include "platform/file_system.h"
#include "platform/fp_traps.h"
#include "scratch_directory.h"
#include "session.h"

namespace gridwork {
namespace {

// Sends the process SIGTERM right after the system call made or removed a
// file: the moment between the file and its registration.
class SignallingFileSystem : public FileSystem {
 public:
  bool signal_on_create = false;
  bool signal_on_remove = false;

  std::FILE* create_exclusive(const char* path) override {
    std::FILE* file = FileSystem::create_exclusive(path);
    if (signal_on_create) ::raise(SIGTERM);
    return file;
  }
  // Another process takes the freed name before the signal comes.
  bool remove(const char* path) override {
    bool removed = FileSystem::remove(path);
    if (signal_on_remove) {
      std::fclose(std::fopen(path, "wb"));
      ::raise(SIGTERM);
    }
    return removed;
  }
};

class OverflowFileDeathTest : public ::testing::Test {
 protected:
  ScratchDirectory directory{"overflow"};
  SignallingFileSystem files;
  std::istringstream in;
  std::ostringstream out, err;
};

TEST_F(OverflowFileDeathTest, ASignalDuringTheCreateStillRemovesTheNewFile) {
  EXPECT_EXIT(
      {
        install_interrupt_cleanup();
        Session s(in, out, err, files);
        s.in_memory_limit = 0;
        files.signal_on_create = true;
        ArrayPtr record = make_array_record(s, "a", 1, {4});
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(directory.file_count(), 0u);
}

TEST_F(OverflowFileDeathTest, ASignalDuringTheRemovalLeavesAFileOfTheSameNameAlone) {
  EXPECT_EXIT(
      {
        install_interrupt_cleanup();
        Session s(in, out, err, files);
        s.in_memory_limit = 0;
        ArrayPtr record = make_array_record(s, "a", 1, {4});
        files.signal_on_remove = true;
        record.reset();
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(directory.file_count(), 1u);
}

}  // namespace
}  // namespace gridwork
