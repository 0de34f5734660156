/*
 * Routes compiled codes to the special-function routine or to the interpreter, both of which draw
 * operands through a cursor.
 */
#include "eval/run_piece.h"

#include "compiler/special_forms.h"
#include "eval/evaluator.h"
#include "eval/special_functions.h"

namespace gridwork {

ArrayRecord* run_piece(Session& s, const uint8_t* code, const OperandList& operands,
                       size_t& cursor) {
  // The call moves the cursor past its operands before it runs, so it stays there even if the call
  // fails.
  if (is_special_function(code[0])) return run_special_call(s, code, operands, cursor);
  return evaluate(s, code, operands, cursor);
}

ArrayRecord* run_statement_codes(Session& s, const CompiledStatement& statement) {
  // Starts at the statement's first operand; the final position is dropped.
  size_t cursor = 0;
  if (is_special_function(static_cast<uint8_t>(statement.special_code))) {
    return run_special_call(s, statement.code(), statement.operands, cursor);
  }
  return evaluate(s, statement.code(), statement.operands, cursor);
}

}  // namespace gridwork
