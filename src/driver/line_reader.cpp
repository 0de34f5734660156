#include "driver/line_reader.h"

#include <algorithm>
#include <ios>

#include "core/error.h"
#include "core/limits.h"
#include "core/text.h"
#include "driver/hints.h"
#include "platform/interrupt.h"
#include "session.h"

namespace gridwork {

namespace {

// Reads a piece of at most 100 characters into `piece`, ending after a
// newline when one comes in time; a longer physical line is left for the
// next reads. Gives its length, 0 at end of input.
size_t read_piece(std::istream& input, char (&piece)[max_line_characters]) {
  // getline scans the stream's buffer for the newline instead of taking one
  // character at a time, and its sentry flushes the tied console first, so
  // that every answer is on the screen before the program waits for the
  // next line. It stores at most 99 characters and then the newline, if the
  // 100th character is one; a 100th that is not stays for the one more read
  // below. A read that fails (standard input is a directory, a closed
  // descriptor or a terminal that has gone away) ends the input as its end
  // does: getline sets badbit and keeps what it stored.
  input.getline(piece, max_line_characters, '\n');
  auto length = static_cast<size_t>(input.gcount());
  if (input.eof() || input.bad()) return length;
  if (!input.fail()) {
    piece[length - 1] = '\n';
    return length;
  }
  input.clear();
  try {
    int c = input.rdbuf()->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      input.setstate(std::ios::eofbit);
    } else {
      piece[length++] = static_cast<char>(c);
    }
  } catch (const std::ios_base::failure&) {
    input.setstate(std::ios::badbit);
  }
  return length;
}

bool is_blank_text(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && is_white_space(static_cast<unsigned char>(text[i]))) ++i;
  return i == text.size() || text[i] == ';';
}

}  // namespace

const LineRecord* read_line(Session& s) {
  LineReaderState& lines = s.lines;
  LineRecord& record = lines.last_line;
  // Room for the longest line is taken before anything is read: a line read
  // is then never lost to memory that runs out, and reading allocates
  // nothing after the first line.
  record.text.reserve(max_line_characters);
  lines.statement_buffer.reserve(max_line_characters);

  char piece[max_line_characters];
  size_t length = read_piece(s.input, piece);
  // At a terminal a Ctrl-C ends the read with nothing, the request still
  // pending; the input goes on afterwards.
  if (length == 0 && take_interrupt()) {
    s.input.clear();
    s.driver.line_discarded = true;
    return nullptr;
  }
  // Answers that can no longer reach anyone (the reader of the pipe has gone)
  // end the run as the end of the input does, with the usual shutdown.
  if (length == 0 || !s.console) {
    s.driver.end = true;
    return nullptr;
  }

  if (!lines.unit_begun) lines.statement_buffer.clear();
  lines.unit_begun = true;
  record.line_number = lines.line_counter++;
  record.at_limit = length == max_line_characters && piece[length - 1] != '\n';
  // A line is a C string to every part of the program: a NUL byte ends it,
  // though it still counts towards the 100 characters of the read.
  record.text.assign(piece, static_cast<size_t>(std::find(piece, piece + length, '\0') - piece));
  s.out.write_history(record.text);

  if (record.text.find(';') != std::string::npos) s.driver.statement_complete = true;
  if (is_blank_text(record.text)) {
    record.kind = LineKind::blank;
  } else {
    record.kind = LineKind::content;
    if (lines.statement_buffer.size() + record.text.size() > max_line_characters) {
      raise_error(s, ErrorCode::line_too_long);
    } else {
      lines.statement_buffer += record.text;
    }
  }
  offer_line_hints(s, record);
  return &record;
}

void end_unit(Session& s) { s.lines.unit_begun = false; }

bool line_goes_on(Session& s) {
  if (!s.lines.last_line.at_limit) return false;
  try {
    int next = s.input.rdbuf()->sgetc();
    return next != std::char_traits<char>::eof() && next != '\n';
  } catch (const std::ios_base::failure&) {
    s.input.setstate(std::ios::badbit);
    return false;
  }
}

void skip_rest_of_line(Session& s) {
  char piece[max_line_characters];
  size_t length = 0;
  do {
    length = read_piece(s.input, piece);
    // Every piece of 100 characters is a line with its own number, whether
    // it is read for a statement or skipped here.
    if (length > 0) ++s.lines.line_counter;
    s.out.write_history(std::string_view(piece, length));
  } while (length == max_line_characters && piece[length - 1] != '\n');
}

}  // namespace gridwork
