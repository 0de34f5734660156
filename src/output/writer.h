#pragma once
// The one writer of a session: every text the program prints goes to the
// console and, while a history file is open, the same bytes to that file.
#include <cstdio>
#include <ostream>
#include <string_view>

namespace gridwork {

struct HistoryFile;

class Writer {
 public:
  Writer(std::ostream& console, HistoryFile& history) : console_(console), history_(history) {}

  void write(std::string_view text);                  // console and history
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void write_console(std::string_view text);          // console only
  void print_console(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void write_history(std::string_view text);          // history only, when open
  void flush();                                       // console and history

 private:
  std::ostream& console_;
  HistoryFile& history_;
};

}  // namespace gridwork
