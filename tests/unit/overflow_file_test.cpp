// Overflow files under signals. An end signal that comes while a file is
// being made or removed waits until the file and the handler's registry
// agree: it neither leaves the new file behind nor removes a file of the
// same name made by someone else after ours went. The file-size limit fails
// a write as a full disk does. Each case runs in a child process.
#include "storage/overflow_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "storage/array_record.h"
#include "faulty_file_system.h"
#include "platform/file_system.h"
#include "platform/end_signals.h"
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

  std::FILE* create_exclusive(const char* path, FileIdentity& made) override {
    std::FILE* file = FileSystem::create_exclusive(path, made);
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

void limit_file_size(rlim_t bytes) {
  const rlimit limit = {bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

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
        install_end_signal_cleanup();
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
        install_end_signal_cleanup();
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

TEST_F(OverflowFileDeathTest, AWritePastTheFileSizeLimitFailsLikeAFullDisk) {
  for (bool reserving : {true, false}) {
    EXPECT_EXIT(
        {
          install_end_signal_cleanup();
          limit_file_size(4096);
          FaultyFileSystem limited;
          if (!reserving) limited.refuse_reservations();
          Session s(in, out, err, limited);
          s.in_memory_limit = 0;
          ArrayPtr big = make_array_record(s, "big", 1, {1024});
          const bool refused = s.error.code == ErrorCode::overflow_file_fault && s.error.detail == "[big] can not be written to";
          s.error.code = ErrorCode::none;
          ArrayPtr small = make_array_record(s, "small", 1, {16});
          const bool went_on = !s.failed();
          big.reset();
          small.reset();
          std::_Exit(refused && went_on ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << (reserving ? "reserved" : "written");
    EXPECT_EQ(directory.file_count(), 0u);
  }
}

}  // namespace
}  // namespace gridwork
