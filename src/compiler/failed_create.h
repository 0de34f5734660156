#pragma once
// A create statement that fails, whether it fails to compile or to run,
// leaves no array of its name behind; arrays that other names of the
// statement made on the spot stay.
#include <cstdint>
#include <string>

#include "compiler/compiled_statement.h"
#include "compiler/opcodes.h"
#include "storage/variable_list.h"

namespace gridwork {

inline void remove_failed_create(VariableList& variables, uint8_t first_code,
                                 const OperandList& operands) {
  if (first_code != op_create || operands.empty() || !operands.front()->name) return;
  // A copy: the deletion frees the record that holds the name.
  const std::string name = *operands.front()->name;
  variables.delete_array(name);
}

}  // namespace gridwork
