// The terminal's lines as the terminal itself edits them, for the build
// without a line editor: the prompt, then the bytes up to the newline.
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/interrupt.h"
#include "platform/terminal_input.h"

namespace gridwork {

namespace {

void write_terminal(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t got = ::write(STDOUT_FILENO, text, left);
    if (got <= 0) return;
    text += got;
    left -= static_cast<size_t>(got);
  }
}

}  // namespace

struct TerminalInput::Editor {
  bool read_line(const TerminalHooks& with, std::string& line) {
    write_terminal(with.prompt ? with.prompt() : "");
    line.clear();
    unsigned char byte = 0;
    int got = 0;
    while ((got = read_terminal_byte(STDIN_FILENO, byte)) == 1) {
      line += static_cast<char>(byte);
      if (byte == '\n') return true;
    }
    // The end may come after a last line that has no newline. A Ctrl-C, or
    // the end: whatever follows starts on a line of its own.
    if (got == 0 && !line.empty()) return true;
    write_terminal("\n");
    return false;
  }
};

// The terminal's own line editing recalls nothing.
std::unique_ptr<TerminalInput> TerminalInput::open(bool) {
  return std::unique_ptr<TerminalInput>(new TerminalInput(std::make_unique<Editor>()));
}

TerminalInput::TerminalInput(std::unique_ptr<Editor> editor) : editor_(std::move(editor)) {}

TerminalInput::~TerminalInput() = default;

TerminalInput::int_type TerminalInput::underflow() {
  if (gptr() == egptr()) {
    // A Ctrl-C that came while no line was being typed belongs to none.
    take_interrupt();
    if (!editor_->read_line(hooks_, line_)) return traits_type::eof();
    setg(line_.data(), line_.data(), line_.data() + line_.size());
  }
  return traits_type::to_int_type(*gptr());
}

}  // namespace gridwork
