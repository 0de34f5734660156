#pragma once
// Input lines: read, numbered, kept for the unit of work in hand, copied to
// the history file and joined into the statement buffer.
#include <cstdint>
#include <string>
#include <string_view>

namespace gridwork {

struct Session;

inline constexpr size_t max_line_characters = 100;  // one read; also the statement limit

enum LineKind : int16_t { blank_line = 3, content_line = 4 };

struct LineRecord {
  std::string text;          // as read, with its newline when it had one
  int16_t kind = blank_line; // blank: empty, white space only, or ';' first
  uint32_t line_number = 0;
  bool at_limit = false;     // the read stopped at 100 characters, not after a newline
};

// Of the lines of the command or statement in hand only the last is kept:
// nothing reads an earlier one again (each went to the history file as it
// was read), and a long run of blank lines must not pile up in memory.
struct LineReaderState {
  LineRecord last_line;          // the line read last; valid until the next read
  bool unit_begun = false;       // a line of the current command or statement was read
  uint32_t line_counter = 1;     // number of the next line read; never reset
  std::string statement_buffer;  // content lines joined, at most 100 characters
};

// Reads the next line (at most 100 characters); nullptr at end of input,
// after a read error, or once the console can no longer be written to,
// which sets the end flag. May set the statement-complete flag and error 30.
// The first line of a unit empties the statement buffer.
const LineRecord* read_line(Session& s);
// Ends the unit in hand: the next line read begins a new one.
void free_line_list(Session& s);

// Whether the text of the physical line of the line read last goes on past
// its 100 characters: the read stopped at the limit, and neither the line's
// newline nor the end of the input comes next.
bool line_goes_on(Session& s);
// Reads the rest of the physical line of the line read last, up to its
// newline or the end of the input, and copies it to the history file; it
// gets no line number of its own.
void skip_rest_of_line(Session& s);

// Tab, line feed, vertical tab, form feed, carriage return and blank. Inline:
// the scanner asks it of nearly every character.
inline bool is_white_space(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
void trim(std::string& text);
void lower_case(std::string& text);

}  // namespace gridwork
