// The progress line as a pseudo-terminal shows it: only for someone at the
// terminal, and never drawn again once the handler of a trap has taken it
// off the screen, whichever threads draw meanwhile. Each case runs in a
// child process, whose standard streams it may change.
#include "platform/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace gridwork {
namespace {

// Long enough for a line that shows after a second, and for one more
// redraw a quarter of a second after the last.
constexpr auto past_first_showing = std::chrono::milliseconds(1100);
constexpr auto past_redraw_interval = std::chrono::milliseconds(300);

constexpr char end_marker[] = "<end>";

// A new pseudo-terminal as standard error, and as standard input too unless
// that is a file; gives the terminal's other side, which reads the screen.
int terminal_as_standard_error(bool input_too) {
  const int screen = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (screen < 0 || ::grantpt(screen) != 0 || ::unlockpt(screen) != 0) std::_Exit(10);
  const int terminal = ::open(::ptsname(screen), O_RDWR | O_NOCTTY);
  const int input = input_too ? terminal : ::open("/dev/null", O_RDONLY);
  if (terminal < 0 || input < 0) std::_Exit(10);
  ::dup2(terminal, STDERR_FILENO);
  ::dup2(input, STDIN_FILENO);
  return screen;
}

void write_error(const std::string& text) {
  if (::write(STDERR_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::_Exit(11);
}

// What the screen shows up to the end marker, written last.
std::string screen_up_to_end(int screen) {
  write_error(end_marker);
  std::string shown;
  while (shown.find(end_marker) == std::string::npos) {
    pollfd ready{screen, POLLIN, 0};
    char bytes[256];
    const ssize_t got = ::poll(&ready, 1, -1) == 1 ? ::read(screen, bytes, sizeof bytes) : -1;
    if (got <= 0) std::_Exit(12);
    shown.append(bytes, static_cast<size_t>(got));
  }
  return shown.substr(0, shown.find(end_marker));
}

TEST(ProgressLineDeathTest, ShowsOnlyWhenStandardInputAndErrorAreTerminals) {
  struct Case {
    bool input_is_terminal;
    bool shown;
  };
  // A script from a file, typed at a shell whose terminal keeps standard
  // error, has no one watching it.
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    EXPECT_EXIT(
        {
          const int screen = terminal_as_standard_error(c.input_is_terminal);
          show_progress_on_terminal();
          {
            ProgressLine line("product", 4);
            std::this_thread::sleep_for(past_first_showing);
            line.reach(2);
          }
          const bool shown = screen_up_to_end(screen).find("product 50%") != std::string::npos;
          std::_Exit(shown == c.shown ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "standard input a terminal: " << c.input_is_terminal;
  }
}

// The trap's handler erases the line on whatever thread trapped, while the
// others may be drawing it; the message it writes then must stand alone.
TEST(ProgressLineDeathTest, NothingDrawsAfterTheLineIsErasedBeforeATrapMessage) {
  EXPECT_EXIT(
      {
        const int screen = terminal_as_standard_error(true);
        show_progress_on_terminal();
        ProgressLine line("product", 1000);
        std::this_thread::sleep_for(past_first_showing);
        // Each thread draws as long as it may, and once more after the
        // erasing, when a redraw is due.
        std::atomic<bool> erased_long_ago{false};
        std::atomic<uint64_t> reached{0};
        std::vector<std::thread> drawing;
        for (int t = 0; t < 4; ++t) {
          drawing.emplace_back([&] {
            for (uint64_t done = 1;; ++done) {
              const bool last = erased_long_ago.load();
              line.reach(done);
              ++reached;
              if (last) return;
            }
          });
        }
        // The first showing is due, so the first step reached has drawn
        // the line, however late the threads get to run.
        while (reached.load() == 0) std::this_thread::yield();
        std::this_thread::sleep_for(past_redraw_interval);
        erase_progress_line();
        write_error("Floating point error: ");
        std::this_thread::sleep_for(past_redraw_interval);
        erased_long_ago = true;
        for (std::thread& thread : drawing) thread.join();
        const std::string shown = screen_up_to_end(screen);
        const size_t message = shown.find("Floating point error: ");
        const bool drawn_before = shown.find("product ") < message;
        const bool drawn_after = shown.find("product ", message) != std::string::npos;
        std::_Exit(drawn_before && !drawn_after ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace gridwork
