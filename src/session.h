#pragma once
// All run-wide state of one run of the calculator. Every routine takes the
// session first, so that many sessions can run in one process, each on its
// own streams.
#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "compiler/compiled_statement.h"
#include "compiler/statement_cache_state.h"
#include "core/error.h"
#include "driver/driver_state.h"
#include "eval/evaluator_state.h"
#include "output/display_setting.h"
#include "output/history_file.h"
#include "output/writer.h"
#include "platform/file_system.h"
#include "storage/file_pool.h"
#include "storage/special_variables.h"
#include "storage/variable_list.h"

namespace gridwork {


struct Session {
  Session(std::istream& input, std::ostream& console, std::ostream& reports,
          FileSystem& files = system_file_system());
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  std::istream& input;
  std::ostream& console;             // standard output; written only through `out`
  std::ostream& reports;             // standard error: the maths routines' reports and the hints
  FileSystem& files;                 // system calls of the element storage
  uint32_t in_memory_limit = default_in_memory_limit;

  HistoryFile history;               // declared before the writer that uses it
  Writer out{console, reports, history};
  ErrorState error;
  DriverState driver;
  LineReaderState lines;
  DisplaySetting display;
  SpecialVariables specials;
  VariableList variables;
  EvaluatorState evaluator;
  std::vector<ArrayPtr> spare_records;  // freed single elements kept for reuse (take_spare_record)
  FilePool file_pool;                   // files of freed work matrices kept for reuse (give_storage)
  StatementPtr spare_statement;         // the last released statement, whose buffers the next compile reuses
  StatementCache statement_cache;       // compiled statements kept by their text (statement_cache.h)
  std::vector<uint8_t> data_item;       // the codes of the data item being assigned, ended by a NUL

  bool failed() const { return error.code != ErrorCode::none; }
};

}  // namespace gridwork
