// The terminal's lines through libedit, in emacs mode, with its key
// bindings and no settings file.
#include <histedit.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/interrupt.h"
#include "platform/terminal_input.h"

namespace gridwork {

namespace {

constexpr int recalled_lines = 1000;
constexpr size_t listing_width = 79;

// The editor function bound to Tab. Given wide, so that the editor keeps
// these very texts rather than copies it would never free.
constexpr const wchar_t* complete_name = L"gridwork-complete";
constexpr const wchar_t* complete_help = L"Complete the name or keyword before the cursor";

bool is_blank(const std::string& line) {
  return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

void write_terminal(const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    ssize_t got = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
    if (got <= 0) return;
    written += static_cast<size_t>(got);
  }
}

std::string common_start(const std::vector<std::string>& words) {
  std::string common = words.front();
  for (const std::string& word : words) {
    size_t n = 0;
    while (n < common.size() && n < word.size() && common[n] == word[n]) ++n;
    common.resize(n);
  }
  return common;
}

// The candidates below the line, as many to a row as fit.
std::string listing(const std::vector<std::string>& words) {
  std::string text = "\n";
  size_t column = 0;
  for (const std::string& word : words) {
    if (column > 0 && column + 2 + word.size() > listing_width) {
      text += "\n";
      column = 0;
    }
    if (column > 0) {
      text += "  ";
      column += 2;
    }
    text += word;
    column += word.size();
  }
  return text + "\n";
}

unsigned char show_below(EditLine* line_editor, const std::vector<std::string>& words) {
  std::FILE* out = nullptr;
  el_get(line_editor, EL_GETFP, 1, &out);
  if (out == nullptr) return CC_ERROR;
  std::fputs(listing(words).c_str(), out);
  std::fflush(out);
  return CC_REDISPLAY;
}

}  // namespace

struct TerminalInput::Editor {
  EditLine* line_editor = nullptr;
  HistoryW* recall = nullptr;
  const TerminalHooks* hooks = nullptr;  // of the input being read
  const char* prompt = "";               // of the line being read

  Editor() = default;
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;
  ~Editor() {
    if (line_editor != nullptr) el_end(line_editor);
    if (recall != nullptr) history_wend(recall);
  }

  static Editor& of(EditLine* line_editor) {
    void* data = nullptr;
    el_get(line_editor, EL_CLIENTDATA, &data);
    return *static_cast<Editor*>(data);
  }

  static char* prompt_of(EditLine* line_editor) {
    return const_cast<char*>(of(line_editor).prompt);
  }

  // Bytes beyond ASCII are dropped: no name, number or keyword holds one,
  // and the editor could not show them in the program's C locale.
  static int read_key(EditLine*, wchar_t* key) {
    unsigned char byte = 0;
    while (true) {
      int got = read_terminal_byte(STDIN_FILENO, byte);
      if (got <= 0) {
        *key = L'\0';
        if (got < 0) errno = EINTR;
        return got;
      }
      if (byte < 0x80) {
        *key = static_cast<wchar_t>(byte);
        return 1;
      }
    }
  }

  // One candidate, or a longer common start, goes into the line; otherwise
  // the candidates are listed below it.
  static unsigned char complete(EditLine* line_editor, int) {
    Editor& editor = of(line_editor);
    if (editor.hooks == nullptr || !editor.hooks->complete) return CC_ERROR;
    const LineInfoW* line = el_wline(line_editor);
    std::string before(line->buffer, line->cursor);
    Completions found = editor.hooks->complete(before);
    if (!found.call_form.empty()) return show_below(line_editor, {found.call_form});
    if (found.words.empty() || found.start > before.size()) return CC_REFRESH_BEEP;
    const size_t typed = before.size() - found.start;
    const std::string common = common_start(found.words);
    // A single candidate also replaces a word typed in another letter case.
    const bool replaces = found.words.size() == 1 && common != before.substr(found.start);
    if (common.size() > typed || replaces) {
      el_deletestr(line_editor, static_cast<int>(typed));
      el_insertstr(line_editor, common.c_str());
      return CC_REFRESH;
    }
    if (found.words.size() == 1) return CC_NORM;
    return show_below(line_editor, found.words);
  }


  bool read_line(const TerminalHooks& with, std::string& line) {
    hooks = &with;
    prompt = with.prompt ? with.prompt() : "";
    int count = 0;
    const wchar_t* text = el_wgets(line_editor, &count);
    hooks = nullptr;
    if (text == nullptr || count <= 0) {
      // The editor has shown the ^D of an end already; a Ctrl-C is shown
      // the same way. What follows starts on a line of its own.
      write_terminal(count < 0 && errno == EINTR ? "^C\n" : "\n");
      return false;
    }
    line.assign(text, text + count);
    if (line.back() != '\n') line += '\n';
    if (!is_blank(line)) {
      HistEventW event;
      std::wstring typed(text, text + count);
      typed.erase(typed.find_last_not_of(L"\r\n") + 1);
      history_w(recall, &event, H_ENTER, typed.c_str());
    }
    return true;
  }
};

std::unique_ptr<TerminalInput> TerminalInput::open() {
  auto editor = std::make_unique<Editor>();
  editor->recall = history_winit();
  editor->line_editor = el_init("gridwork", stdin, stdout, stderr);
  if (editor->recall == nullptr || editor->line_editor == nullptr) return nullptr;
  EditLine* e = editor->line_editor;
  HistEventW event;
  history_w(editor->recall, &event, H_SETSIZE, recalled_lines);
  history_w(editor->recall, &event, H_SETUNIQUE, 1);
  el_set(e, EL_CLIENTDATA, editor.get());
  el_set(e, EL_EDITOR, "emacs");
  el_set(e, EL_SIGNAL, 0);
  el_wset(e, EL_HIST, history_w, editor->recall);
  el_set(e, EL_PROMPT, &Editor::prompt_of);
  el_set(e, EL_GETCFN, &Editor::read_key);
  el_wset(e, EL_ADDFN, complete_name, complete_help, &Editor::complete);
  el_wset(e, EL_BIND, L"^I", complete_name, nullptr);
  el_set(e, EL_BIND, "^R", "em-inc-search-prev", nullptr);
  // Keys that terminals send in more than one way.
  for (const char* home : {"\033[H", "\033OH", "\033[1~", "\033[7~"})
    el_set(e, EL_BIND, home, "ed-move-to-beg", nullptr);
  for (const char* end : {"\033[F", "\033OF", "\033[4~", "\033[8~"})
    el_set(e, EL_BIND, end, "ed-move-to-end", nullptr);
  el_set(e, EL_BIND, "\033[3~", "ed-delete-next-char", nullptr);
  el_set(e, EL_BIND, "\033[1;5D", "ed-prev-word", nullptr);
  el_set(e, EL_BIND, "\033[1;5C", "em-next-word", nullptr);
  return std::unique_ptr<TerminalInput>(new TerminalInput(std::move(editor)));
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
