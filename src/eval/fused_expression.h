#pragma once
// The tree of an element-wise piece, built from its codes with the
// interpreter's own precedence rules (eval/evaluator.cpp), so that every
// element goes through the same operations in the same order as when the
// operators are applied one by one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compiler/compiled_statement.h"
#include "storage/array_record.h"

namespace gridwork {

struct FusedNode {
  uint8_t code = 0;                    // op_operand for an operand, else the operator or function
  int32_t first = -1;                  // the operand: negate, a function's source, a sum's left,
                                       // a scaling's factor, a division's dividend
  int32_t second = -1;                 // the right operand, the scaled array, the divisor, a
                                       // function's single value; -1 for none
  ArrayRecord* operand = nullptr;      // op_operand only
  const ArrayRecord* shape = nullptr;  // the record whose shape the result takes
  bool single() const { return shape->element_count == 1; }
};

// The nodes in the order the interpreter would apply them: every node
// after its operands; the last is the piece's result.
struct FusedExpression {
  std::vector<FusedNode> nodes;
  size_t operands_used = 0;  // operands the piece takes from the cursor on
};

// The codes up to the end of the piece hold only operands, the arithmetic
// operators, brackets, separators and the element-wise functions, and at
// least one operand is no single value: the cheap test before any tree is
// built.
bool may_fuse(const uint8_t* code, const OperandList& operands, size_t cursor);

// Builds the tree of the piece; false when the piece is no element-wise
// expression over arrays of one shape, or is one the interpreter refuses
// (it then raises the error itself).
bool build_fused_expression(const uint8_t* code, const OperandList& operands, size_t cursor,
                            FusedExpression& expression);

}  // namespace gridwork
