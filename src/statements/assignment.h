#pragma once
// The assignments: a list of values into an array, one value into one element.
#include "compiler/compiled_statement.h"

namespace gridwork {

struct Session;

void run_data_list_assignment(Session& s, CompiledStatement& statement);
void run_element_assignment(Session& s, CompiledStatement& statement);

}  // namespace gridwork
