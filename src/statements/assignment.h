#pragma once
// Statements and commands that shape, fill and remove arrays.
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/compiled_statement.h"

namespace gridwork {

struct Session;

// Called for op_create and op_redimension when the dimension list closes:
// pops `dimension_count` sizes and gives the array its new zeroed shape.
ArrayRecord* create_or_redimension(Session& s, const std::string& name, uint16_t dimension_count);

void run_data_list_assignment(Session& s, CompiledStatement& statement);
void run_element_assignment(Session& s, CompiledStatement& statement);

// "delete array:" and its other forms, with the text after the colon.
void delete_command(Session& s, std::string_view argument);

}  // namespace gridwork
