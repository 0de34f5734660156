#include "statements/run_statement.h"

#include "compiler/compiled_statement.h"
#include "compiler/opcodes.h"
#include "compiler/statement_cache.h"
#include "eval/run_piece.h"
#include "eval/work_matrices.h"
#include "session.h"
#include "statements/assignment.h"
#include "statements/display_commands.h"

namespace gridwork {

void run_statement(Session& s) {
  StatementPtr statement = take_statement(s, s.lines.statement_buffer);
  if (statement != nullptr && !s.failed()) {
    uint8_t first_code = statement->codes.empty() ? uint8_t{op_end} : statement->codes[0];
    if (statement->target != nullptr) {
      if (first_code == op_element_assign) {
        run_element_assignment(s, *statement);
      } else {
        run_data_list_assignment(s, *statement);
      }
    } else {
      ArrayRecord* result = run_statement_codes(s, *statement);
      if (result != nullptr && !s.failed() && first_code != op_create &&
          first_code != op_redimension) {
        print_array(s, *result);
      }
    }
  }
  give_back_statement(s, statement);
  release_work_matrices(s);
}

}  // namespace gridwork
