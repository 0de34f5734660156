#pragma once
// The lines typed at a terminal, served as a stream: each line with its
// newline, exactly as it would come from a file, so that the line reader
// cuts and numbers it as any other. A prompt is shown before each line. In
// the build with line editing the line can be edited, earlier lines are
// recalled with Up and Down, Ctrl-R searches them, and Tab completes the
// word before the cursor; the lines of earlier runs are recalled too, kept
// in a file of the user's (platform/recall_file.h), unless the lasting
// recall is off, and no settings file is read. The editor follows a change
// of the window's size and a stop and continue of the program. A Ctrl-C
// while a line is typed discards it: the stream then gives an end of input
// with the interrupt request still pending (platform/interrupt.h), and can
// be read on after a clear(). Ctrl-D on an empty line is the end of the
// input.
#include <functional>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace gridwork {

// What Tab may put in place of the end of the text before the cursor, or
// the form of the call whose open bracket ends it.
struct Completions {
  size_t start = 0;                // where the replaced end begins
  std::vector<std::string> words;  // the candidates, sorted, without repeats
  std::string call_form;           // shown below the line, which stays as it is
};

struct TerminalHooks {
  std::function<const char*()> prompt;                             // for the next line
  std::function<Completions(std::string_view before_cursor)> complete;  // on Tab
};

class TerminalInput : public std::streambuf {
 public:
  // Standard input and output must be terminals; nullptr when no editor
  // can be set up on them.
  static std::unique_ptr<TerminalInput> open(bool lasting_recall);
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;
  ~TerminalInput() override;

  void set_hooks(TerminalHooks hooks) { hooks_ = std::move(hooks); }

  struct Editor;  // the line editor, or a plain reader in the build without one

 protected:
  int_type underflow() override;

 private:
  explicit TerminalInput(std::unique_ptr<Editor> editor);
  // The variant's own step: the prompt, then the next line with its newline
  // into `line`; false at the end of the input or after a Ctrl-C.
  static bool read_line(Editor& editor, const TerminalHooks& with, std::string& line);

  std::unique_ptr<Editor> editor_;
  TerminalHooks hooks_;
  std::string line_;  // the line being served, with its newline
};

}  // namespace gridwork
