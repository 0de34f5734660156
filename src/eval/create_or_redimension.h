#pragma once
// The create and redimension statements, run by the interpreter when their
// dimension list closes.
#include <cstdint>
#include <string>

#include "storage/array_record.h"

namespace gridwork {

struct Session;

// Called for op_create and op_redimension when the dimension list closes:
// pops `dimension_count` sizes and gives the array its new zeroed shape.
ArrayRecord* create_or_redimension(Session& s, const std::string& name, uint16_t dimension_count);

}  // namespace gridwork
