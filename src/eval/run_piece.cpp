#include "eval/run_piece.h"

#include "compiler/opcodes.h"
#include "compiler/special_forms.h"
#include "eval/evaluator.h"
#include "eval/special_functions.h"

namespace gridwork {

ArrayRecord* run_piece(Session& s, const uint8_t* code, const OperandList& operands,
                            size_t& cursor) {
  if (is_special_function(code[0])) return run_special_statement(s, code, operands, cursor);
  return evaluate(s, code, operands, cursor);
}

}  // namespace gridwork
