#pragma once
// The driver's data: where the read-and-run loop stands and the lines of the
// unit of work in hand.
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/limits.h"

namespace gridwork {

// What the next line read continues; at a terminal it chooses the prompt.
enum class Continuing : int16_t { nothing, statement, column };

// A name of an expression as the scanner takes it (driver/expression_text.h).
struct TypedName {
  std::string name;              // at most 21 characters, trimmed
  bool bracket_follows = false;  // ( [ or { after optional white space
  bool assigned = false;         // '=' after optional white space
  bool first = false;            // the text's first token
};

// What the hints of the unit in hand look at (driver/hints.h).
struct HintFacts {
  // The detail's room is taken once, so that keeping a report never
  // allocates: reports are made when memory has run out.
  HintFacts() { detail.reserve(detail_capacity); }

  std::string expressions;             // the expressions the unit runs, as typed
  std::vector<TypedName> names;        // the names in them, in order (typed_names)
  std::vector<std::string> new_names;  // those that named nothing before the unit ran
  ErrorCode reported = ErrorCode::none;  // the error reported for the unit
  std::string detail;                  // its detail text
};

struct DriverState {
  bool end = false;                 // end of input, "exit" or "quit"
  bool statement_complete = false;  // a line of the statement held ';'
  uint32_t current_line = 0;        // number of the first line of the unit in hand
  bool error_reported = false;      // an "ERROR ON LINE" report was printed: exit status 1
  Continuing continuing = Continuing::nothing;  // a statement or column of values is open
  bool line_discarded = false;      // a Ctrl-C at the prompt dropped the line and what it continued
  bool hints = false;               // someone types at a terminal: hints go to standard error
  HintFacts hint_facts;             // of the unit in hand, while hints are on
};

// Blank: empty, white space only, or ';' first; content: anything else.
enum class LineKind { blank, content };

struct LineRecord {
  std::string text;  // as read, with its newline when it had one
  LineKind kind = LineKind::blank;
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

}  // namespace gridwork
