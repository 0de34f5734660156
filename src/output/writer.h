#pragma once
// The one writer of a session: every text the program prints goes to the
// console and, while a history file is open, the same bytes to that file.
// The reports go to the error stream, which may be buffered too: what
// it holds is written out before the console gets more text, and the error
// stream, tied to the console, has the console written out before it gets a
// report. So at most one of the two holds unwritten text, and a terminal or
// file that receives both shows everything in the order it was written.
#include <cstdio>
#include <ostream>
#include <string_view>

namespace gridwork {

struct HistoryFile;

class Writer {
 public:
  Writer(std::ostream& console, std::ostream& reports, HistoryFile& history)
      : console_(console), reports_(reports), history_(history) {}

  void write(std::string_view text);                  // console and history
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void write_console(std::string_view text);          // console only
  void print_console(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void write_history(std::string_view text);          // history only, when open
  void flush();                                       // console, error stream and history

 private:
  std::ostream& console_;
  std::ostream& reports_;  // the session's reports, standard error
  HistoryFile& history_;
};

}  // namespace gridwork
