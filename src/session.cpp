/*
 * Prepares a session's record pool and special variables, and frees its arrays at the end.
 */
#include "session.h"

#include "eval/work_matrices.h"

namespace gridwork {

Session::Session(std::istream& input_stream, std::ostream& console_stream,
                 std::ostream& report_stream, FileSystem& file_system)
    : input(input_stream), console(console_stream), reports(report_stream), files(file_system) {
  spare_records.reserve(max_spare_records);
  make_special_variables(*this, display.precision);
}

Session::~Session() {
  // Freed while all members live: implicit destruction would end file_pool and spare_records
  // before evaluator and variables.
  release_work_matrices(*this);
  variables.delete_all_arrays();
}

}  // namespace gridwork
