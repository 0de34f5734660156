// The terminal's lines as the terminal itself edits them, for the build
// without a line editor: the prompt, then the bytes up to the newline.
#include <unistd.h>

#include <string>

#include "platform/terminal_bytes.h"
#include "platform/terminal_input.h"
#include "platform/write_all.h"

namespace gridwork {

struct TerminalInput::Editor {
  bool read_line(const TerminalHooks& with, std::string& line) {
    write_all(STDOUT_FILENO, with.prompt ? with.prompt() : "");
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
    write_all(STDOUT_FILENO, "\n");
    return false;
  }
};

// The terminal's own line editing recalls nothing.
std::unique_ptr<TerminalInput> TerminalInput::open(bool) {
  return std::unique_ptr<TerminalInput>(new TerminalInput(std::make_unique<Editor>()));
}

// Made and destroyed where the editor is complete.
TerminalInput::TerminalInput(std::unique_ptr<Editor> editor) : editor_(std::move(editor)) {}

TerminalInput::~TerminalInput() = default;

bool TerminalInput::read_line(Editor& editor, const TerminalHooks& with, std::string& line) {
  return editor.read_line(with, line);
}

}  // namespace gridwork
