#pragma once
// All run-wide state of one run of the calculator. Every routine takes the
// session first, so that many sessions can run in one process, each on its
// own streams.
#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "arrays/history_file.h"
#include "arrays/special_variables.h"
#include "arrays/variable_list.h"
#include "compiler/compiled_statement.h"
#include "driver/error_state.h"
#include "driver/line_reader.h"
#include "driver/output.h"
#include "eval/evaluator.h"
#include "platform/file_system.h"

namespace gridwork {

struct DriverState {
  bool end = false;                 // end of input, "exit" or "quit"
  bool statement_complete = false;  // a line of the statement held ';'
  uint32_t current_line = 0;        // number of the first line of the unit in hand
  int16_t last_command_type = 0;    // 0 when the last line was not a command
};

struct Session {
  Session(std::istream& input, std::ostream& console, std::ostream& error_stream,
          FileSystem& files = system_file_system());
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  std::istream& input;
  std::ostream& console;             // standard output; written only through `out`
  std::ostream& error_stream;        // reports of the maths routines
  FileSystem& files;                 // system calls of the element storage
  uint32_t in_memory_limit = default_in_memory_limit;

  HistoryFile history;               // declared before the writer that uses it
  Writer out{console, error_stream, history};
  ErrorState error;
  DriverState driver;
  LineReaderState lines;
  DisplaySetting display;
  SpecialVariables specials;
  VariableList variables;
  EvaluatorState evaluator;
  std::vector<ArrayPtr> spare_records;  // freed single elements kept for reuse (take_spare_record)
  StatementPtr spare_statement;         // the last released statement, whose buffers the next compile reuses
  std::vector<uint8_t> data_item;       // the codes of the data item being assigned, ended by a NUL

  bool failed() const { return error.code != 0; }
};

}  // namespace gridwork
