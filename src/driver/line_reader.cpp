#include "driver/line_reader.h"

#include "core/error.h"
#include "core/limits.h"
#include "core/text.h"
#include "platform/interrupt.h"
#include "session.h"

namespace gridwork {

namespace {

// A piece of at most 100 characters, ending after a newline when one comes
// in time; a longer physical line is left for the next reads. Empty at end
// of input.
std::string read_piece(std::istream& input) {
  // The sentry flushes the tied console first, so that every answer is on
  // the screen before the program waits for the next line.
  std::istream::sentry ready(input, true);
  if (!ready) return std::string();
  std::streambuf& source = *input.rdbuf();
  char piece[max_line_characters];
  size_t length = 0;
  while (length < max_line_characters) {
    int c = source.sbumpc();
    if (c == std::char_traits<char>::eof()) {
      input.setstate(std::ios::eofbit);
      break;
    }
    piece[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return std::string(piece, length);
}

bool is_blank_text(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && is_white_space(static_cast<unsigned char>(text[i]))) ++i;
  return i == text.size() || text[i] == ';';
}

}  // namespace

const LineRecord* read_line(Session& s) {
  std::string piece = read_piece(s.input);
  // At a terminal a Ctrl-C ends the read with nothing, the request still
  // pending; the input goes on afterwards.
  if (piece.empty() && take_interrupt()) {
    s.input.clear();
    s.driver.line_discarded = true;
    return nullptr;
  }
  // Answers that can no longer reach anyone (the reader of the pipe has gone)
  // end the run as the end of the input does, with the usual shutdown.
  if (piece.empty() || !s.console) {
    s.driver.end = true;
    return nullptr;
  }
  // A line is a C string to every part of the program: a NUL byte ends it,
  // though it still counts towards the 100 characters of the read.
  if (size_t nul = piece.find('\0'); nul != std::string::npos) piece.resize(nul);

  LineReaderState& lines = s.lines;
  if (!lines.unit_begun) lines.statement_buffer.clear();
  lines.unit_begun = true;
  LineRecord& record = lines.last_line;
  record.line_number = lines.line_counter++;
  record.text = std::move(piece);
  s.out.write_history(record.text);

  if (record.text.find(';') != std::string::npos) s.driver.statement_complete = true;
  if (is_blank_text(record.text)) {
    record.kind = blank_line;
  } else {
    record.kind = content_line;
    if (lines.statement_buffer.size() + record.text.size() > max_line_characters) {
      raise_error(s, 30);
    } else {
      lines.statement_buffer += record.text;
    }
  }
  return &record;
}

void free_line_list(Session& s) { s.lines.unit_begun = false; }

}  // namespace gridwork
