// The buffer of a standard stream: bytes go out in order and whole, the
// first failed write is kept with its cause, and what a signal handler
// writes out at the end is exactly what is still held.
#include "platform/console_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace gridwork {
namespace {

// Both ends of a pipe, closed when the case ends.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(ends_), 0); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  int writer() const { return ends_[1]; }
  // Everything written so far.
  std::string taken() {
    ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    std::string text;
    char bytes[256];
    ssize_t got = 0;
    while ((got = ::read(ends_[0], bytes, sizeof bytes)) > 0) text.append(bytes, static_cast<size_t>(got));
    return text;
  }

 private:
  int ends_[2] = {-1, -1};
};

TEST(ConsoleBufferTest, HoldsWhatDoesNotFillItAndWritesTheRestInOrder) {
  Pipe pipe;
  ConsoleBuffer buffer(pipe.writer(), 4);
  EXPECT_EQ(buffer.sputn("abcdefghij", 10), 10);
  EXPECT_EQ(pipe.taken(), "abcdefgh");
  EXPECT_EQ(buffer.sputc('k'), 'k');
  EXPECT_EQ(buffer.pubsync(), 0);
  EXPECT_EQ(pipe.taken(), "ijk");
  EXPECT_EQ(buffer.failure(), 0);
}

TEST(ConsoleBufferTest, AtTheEndWritesWhatIsHeldAndNothingWrittenBefore) {
  Pipe pipe;
  ConsoleBuffer buffer(pipe.writer(), 8);
  buffer.sputn("report\n", 7);
  buffer.pubsync();
  buffer.sputn("more\n", 5);
  buffer.write_out_at_end();
  EXPECT_EQ(pipe.taken(), "report\nmore\n");
}

TEST(ConsoleBufferTest, KeepsTheCauseOfTheFirstFailureAndTakesNothingMore) {
  const int read_only = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(read_only, 0);
  {
    ConsoleBuffer buffer(read_only, 4);
    EXPECT_EQ(buffer.sputn("abc", 3), 3);
    EXPECT_EQ(buffer.pubsync(), -1);
    EXPECT_EQ(buffer.failure(), EBADF);
    EXPECT_EQ(buffer.sputn("abc", 3), 0);
    EXPECT_EQ(buffer.pubsync(), -1);
    EXPECT_EQ(buffer.failure(), EBADF);
  }
  ::close(read_only);
}

}  // namespace
}  // namespace gridwork
