// The terminal's lines through libedit, in emacs mode, with its key
// bindings and no settings file. The editor works in the wide characters of
// the terminal's locale (LC_CTYPE from the environment, and nothing else of
// it: numbers keep their C format), and gives the program the very bytes
// typed. Pasted text is put in the line as it is, Tabs and all, each of its
// lines read as a typed line.
#include <histedit.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/end_signals.h"
#include "platform/interrupt.h"
#include "platform/recall_file.h"
#include "platform/terminal_bytes.h"
#include "platform/terminal_input.h"
#include "platform/terminal_modes.h"
#include "platform/terminal_text.h"
#include "platform/write_all.h"

namespace gridwork {

namespace {

constexpr int recalled_lines = static_cast<int>(RecallFile::kept_lines);

// The editor functions bound to keys. Given wide, so that the editor keeps
// these very texts rather than copies it would never free.
constexpr const wchar_t* complete_name = L"gridwork-complete";
constexpr const wchar_t* complete_help = L"Complete the name or keyword before the cursor";
constexpr const wchar_t* paste_name = L"gridwork-paste";
constexpr const wchar_t* paste_help = L"Put pasted text in the line as it is";

// What the terminal sends around pasted text once asked to.
constexpr const wchar_t* paste_start = L"\033[200~";
constexpr std::wstring_view paste_end = L"\033[201~";
constexpr const char* bracket_paste_on = "\033[?2004h";
constexpr const char* bracket_paste_off = "\033[?2004l";

bool is_blank(const std::string& line) {
  return line.find_first_not_of(" \t\r\n") == std::string::npos;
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

// The candidates below the line, as many to a row as fit in the width.
std::string listing(const std::vector<std::string>& words, size_t width) {
  std::string text = "\n";
  size_t column = 0;
  for (const std::string& word : words) {
    if (column > 0 && column + 2 + word.size() > width) {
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

// One column short of the terminal's width, so that a full row never
// wraps on a terminal that moves to the next line at its last column.
size_t listing_width(EditLine* line_editor) {
  int columns = 0;
  el_get(line_editor, EL_GETTC, "co", &columns, nullptr);
  return columns > 1 ? static_cast<size_t>(columns - 1) : 79;
}

unsigned char show_below(EditLine* line_editor, const std::vector<std::string>& words) {
  std::FILE* out = nullptr;
  el_get(line_editor, EL_GETFP, 1, &out);
  if (out == nullptr) return CC_ERROR;
  std::fputs(listing(words, listing_width(line_editor)).c_str(), out);
  std::fflush(out);
  return CC_REDISPLAY;
}

}  // namespace

struct TerminalInput::Editor {
  EditLine* line_editor = nullptr;
  HistoryW* recall = nullptr;
  std::optional<RecallFile> lasting_recall;  // where the typed lines are kept; none when off
  const TerminalHooks* hooks = nullptr;      // of the input being read
  const char* prompt = "";                   // of the line being read
  TerminalDecoder decoder;                   // of the bytes typed
  std::wstring keys;                         // decoded and not yet given to the editor
  std::wstring pasted;                       // pasted text that no line has taken yet
  bool resumes_paste = false;                // the paste key in `keys` takes up `pasted`
  std::optional<termios> editing_modes;      // the terminal's modes while this line is edited
  std::string last_kept;                     // the line appended to the lasting recall last

  Editor() = default;
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;
  ~Editor() {
    if (line_editor != nullptr) {
      el_end(line_editor);
      write_all(STDOUT_FILENO, bracket_paste_off);
    }
    if (recall != nullptr) history_wend(recall);
    if (lasting_recall) lasting_recall->trim();
  }

  static Editor& of(EditLine* line_editor) {
    void* data = nullptr;
    el_get(line_editor, EL_CLIENTDATA, &data);
    return *static_cast<Editor*>(data);
  }

  static char* prompt_of(EditLine* line_editor) {
    return const_cast<char*>(of(line_editor).prompt);
  }

  // A stop and continue leaves the terminal in the modes that the shell
  // set meanwhile; the line is shown afresh below what the shell wrote.
  void follow_changes() {
    const int changes = take_terminal_changes();
    if ((changes & terminal_resized) != 0) el_resize(line_editor);
    if ((changes & terminal_continued) != 0) {
      if (editing_modes) tcsetattr(STDIN_FILENO, TCSADRAIN, &*editing_modes);
      write_all(STDOUT_FILENO, bracket_paste_on);
      el_set(line_editor, EL_REFRESH);
    }
  }

  // The next character typed: 1 with it, 0 at the end of the input, -1 on a
  // failed read or a Ctrl-C.
  int next_key(wchar_t& key) {
    while (keys.empty()) {
      unsigned char byte = 0;
      int got = read_terminal_byte(STDIN_FILENO, byte);
      if (got == 2) {
        follow_changes();
        continue;
      }
      if (got <= 0) return got;
      decoder.take(byte, keys);
    }
    // A change that came with the key is followed before the key acts.
    follow_changes();
    key = keys.front();
    keys.erase(0, 1);
    return 1;
  }

  static int read_key(EditLine* line_editor, wchar_t* key) {
    Editor& editor = of(line_editor);
    // The editor has set up the terminal before it asks for the first key.
    if (!editor.editing_modes) {
      termios modes;
      if (tcgetattr(STDIN_FILENO, &modes) == 0) editor.editing_modes = modes;
    }
    int got = editor.next_key(*key);
    if (got <= 0) {
      *key = L'\0';
      if (got < 0) errno = EINTR;
    }
    return got;
  }

  // One candidate, or a longer common start, goes into the line; otherwise
  // the candidates are listed below it.
  static unsigned char complete(EditLine* line_editor, int) {
    Editor& editor = of(line_editor);
    if (editor.hooks == nullptr || !editor.hooks->complete) return CC_ERROR;
    const LineInfoW* line = el_wline(line_editor);
    std::string before = terminal_bytes({line->buffer, static_cast<size_t>(line->cursor - line->buffer)});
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

  // Bound to the start of a paste: takes the pasted text up to its end, and
  // puts its first line in the line being edited, entered as with the Enter
  // key if a line end follows. The rest waits for the next lines.
  static unsigned char paste(EditLine* line_editor, int) {
    Editor& editor = of(line_editor);
    if (!editor.resumes_paste && !editor.take_paste()) return CC_REFRESH;
    editor.resumes_paste = false;
    std::wstring& pasted = editor.pasted;
    const size_t line_end = pasted.find_first_of(L"\r\n");
    const std::wstring line = pasted.substr(0, line_end);
    if (!line.empty()) el_winsertstr(line_editor, line.c_str());
    if (line_end == std::wstring::npos) {
      pasted.clear();
    } else {
      const bool crlf = pasted.compare(line_end, 2, L"\r\n") == 0;
      pasted.erase(0, line_end + (crlf ? 2 : 1));
      editor.keys.insert(0, 1, L'\r');
    }
    return CC_REFRESH;
  }

  // Reads to the end of the paste; false when the reading stops before it.
  bool take_paste() {
    wchar_t key = 0;
    while (next_key(key) == 1) {
      pasted += key;
      if (pasted.ends_with(paste_end)) {
        pasted.resize(pasted.size() - paste_end.size());
        return true;
      }
    }
    pasted.clear();
    return false;
  }

  void keep(const std::string& line) {
    HistEventW event;
    std::wstring typed = terminal_text(line);
    typed.erase(typed.find_last_not_of(L"\r\n") + 1);
    history_w(recall, &event, H_ENTER, typed.c_str());
    if (lasting_recall && line != last_kept) {
      last_kept = line;
      lasting_recall->append(terminal_bytes(typed));
    }
  }

  bool read_line(const TerminalHooks& with, std::string& line) {
    hooks = &with;
    prompt = with.prompt ? with.prompt() : "";
    editing_modes.reset();
    // The editor sets up the terminal and shows the line itself; a size
    // that changed while no line was read is taken on before it does.
    if ((take_terminal_changes() & terminal_resized) != 0) el_resize(line_editor);
    if (!pasted.empty()) {
      keys.insert(0, paste_start);
      resumes_paste = true;
    }
    int count = 0;
    const wchar_t* text = nullptr;
    {
      // The editor gives the terminal its modes back itself when the line
      // ends, but not when a signal ends the process meanwhile.
      TerminalModesKept modes(STDIN_FILENO);
      text = el_wgets(line_editor, &count);
    }
    hooks = nullptr;
    if (text == nullptr || count <= 0) {
      // The editor has shown the ^D of an end already; a Ctrl-C is shown
      // the same way. What follows starts on a line of its own. A Ctrl-C
      // drops the rest of a paste too.
      write_all(STDOUT_FILENO, count < 0 && errno == EINTR ? "^C\n" : "\n");
      pasted.clear();
      keys.clear();
      resumes_paste = false;
      return false;
    }
    line = terminal_bytes({text, static_cast<size_t>(count)});
    if (line.back() != '\n') line += '\n';
    if (!is_blank(line)) keep(line);
    return true;
  }

  void recall_lasting_lines() {
    HistEventW event;
    for (const std::string& kept : lasting_recall->lines()) {
      if (is_blank(kept)) continue;
      history_w(recall, &event, H_ENTER, terminal_text(kept).c_str());
      last_kept = kept + '\n';
    }
  }
};

std::unique_ptr<TerminalInput> TerminalInput::open(bool lasting_recall) {
  // Characters beyond ASCII are read and shown in the terminal's encoding.
  std::setlocale(LC_CTYPE, "");
  auto editor = std::make_unique<Editor>();
  editor->recall = history_winit();
  editor->line_editor = el_init("gridwork", stdin, stdout, stderr);
  if (editor->recall == nullptr || editor->line_editor == nullptr) return nullptr;
  EditLine* e = editor->line_editor;
  HistEventW event;
  history_w(editor->recall, &event, H_SETSIZE, recalled_lines);
  history_w(editor->recall, &event, H_SETUNIQUE, 1);
  if (lasting_recall) editor->lasting_recall = RecallFile::locate();
  if (editor->lasting_recall) editor->recall_lasting_lines();
  el_set(e, EL_CLIENTDATA, editor.get());
  el_set(e, EL_EDITOR, "emacs");
  el_set(e, EL_SIGNAL, 0);
  el_wset(e, EL_HIST, history_w, editor->recall);
  el_set(e, EL_PROMPT, &Editor::prompt_of);
  el_set(e, EL_GETCFN, &Editor::read_key);
  el_wset(e, EL_ADDFN, complete_name, complete_help, &Editor::complete);
  el_wset(e, EL_BIND, L"^I", complete_name, nullptr);
  el_wset(e, EL_ADDFN, paste_name, paste_help, &Editor::paste);
  el_wset(e, EL_BIND, paste_start, paste_name, nullptr);
  el_set(e, EL_BIND, "^R", "em-inc-search-prev", nullptr);
  // Keys that terminals send in more than one way.
  for (const char* home : {"\033[H", "\033OH", "\033[1~", "\033[7~"})
    el_set(e, EL_BIND, home, "ed-move-to-beg", nullptr);
  for (const char* end : {"\033[F", "\033OF", "\033[4~", "\033[8~"})
    el_set(e, EL_BIND, end, "ed-move-to-end", nullptr);
  el_set(e, EL_BIND, "\033[3~", "ed-delete-next-char", nullptr);
  el_set(e, EL_BIND, "\033[1;5D", "ed-prev-word", nullptr);
  el_set(e, EL_BIND, "\033[1;5C", "em-next-word", nullptr);
  catch_terminal_changes();
  write_all(STDOUT_FILENO, bracket_paste_on);
  set_end_signal_terminal_text(bracket_paste_off);
  return std::unique_ptr<TerminalInput>(new TerminalInput(std::move(editor)));
}

// Made and destroyed where the editor is complete.
TerminalInput::TerminalInput(std::unique_ptr<Editor> editor) : editor_(std::move(editor)) {}

TerminalInput::~TerminalInput() = default;

bool TerminalInput::read_line(Editor& editor, const TerminalHooks& with, std::string& line) {
  return editor.read_line(with, line);
}

}  // namespace gridwork
