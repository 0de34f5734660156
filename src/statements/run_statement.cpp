#include "statements/run_statement.h"

#include "compiler/compiled_statement.h"
#include "compiler/opcodes.h"
#include "compiler/statement_compiler.h"
#include "eval/evaluator.h"
#include "eval/special_functions.h"
#include "eval/work_matrices.h"
#include "session.h"
#include "statements/assignment.h"
#include "statements/display_commands.h"

namespace gridwork {

void run_statement(Session& s) {
  StatementPtr statement = compile_statement(s, s.lines.statement_buffer);
  if (statement != nullptr && !s.failed()) {
    uint8_t first_code = statement->codes.empty() ? uint8_t{op_end} : statement->codes[0];
    if (statement->target != nullptr) {
      if (first_code == op_element_assign) {
        run_element_assignment(s, *statement);
      } else {
        run_data_list_assignment(s, *statement);
      }
    } else {
      size_t cursor = 0;
      ArrayRecord* result =
          is_special_function(static_cast<uint8_t>(statement->special_code))
              ? run_special_statement(s, statement->code(), statement->operands, cursor)
              : evaluate(s, statement->code(), statement->operands, cursor);
      if (result != nullptr && !s.failed() && first_code != op_create &&
          first_code != op_redimension) {
        print_array(s, *result);
      }
    }
  }
  release_statement(s, statement);
  release_work_matrices(s);
}

}  // namespace gridwork
