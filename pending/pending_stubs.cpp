// Temporary weak definitions of the units still being built, so that every
// unit can be linked and tested on its own meanwhile. A real definition in
// gridwork_core always wins; this file goes once every unit exists.
#include <cstdio>
#include <cstdlib>

#include "arrays/column_add.h"
#include "arrays/definition.h"
#include "arrays/display.h"
#include "arrays/element_storage.h"
#include "arrays/history_file.h"
#include "driver/commands.h"
#include "driver/main_loop.h"
#include "eval/arithmetic.h"
#include "eval/matrix_product.h"
#include "eval/special_functions.h"
#include "mathfn/checked_math.h"
#include "mathfn/derivatives.h"
#include "mathfn/element_functions.h"
#include "mathfn/integration.h"
#include "mathfn/roots.h"
#include "platform/command_line.h"
#include "session.h"

// The message goes to stderr, which is unbuffered, so it is out before abort ends the process
// without flushing other streams. Both calls sit in one parenthesised comma expression of type
// void, so the macro works as a single statement. Because abort never returns, functions with a
// result type need no return statement: a call to print_value prints "not built yet: print_value"
// and ends there.
#define PENDING(name) (std::fprintf(stderr, "not built yet: %s\n", name), std::abort())
// Without the weak attribute, a stub linked together with the strong definition of the same
// function would be a duplicate symbol error. The macro comes after the includes, so its
// one-letter name cannot replace anything in the headers.
#define W __attribute__((weak))

namespace gridwork {
// Parameter types are part of a C++ function's linked name, so each stub has to repeat the
// declared signature and stay in this namespace; with a different parameter list it would be a
// separate overload and the callers' symbol would stay undefined.
W void column_add(Session&, std::optional<std::string_view>) { PENDING("column_add"); }
W ArrayRecord* create_or_redimension(Session&, const std::string&, uint16_t) { PENDING("create_or_redimension"); }
W void run_data_list_assignment(Session&, CompiledStatement&) { PENDING("run_data_list_assignment"); }
W void run_element_assignment(Session&, CompiledStatement&) { PENDING("run_element_assignment"); }
W void delete_command(Session&, std::string_view) { PENDING("delete_command"); }
W void print_value(Session&, double) { PENDING("print_value"); }
W void print_line_end(Session&) { PENDING("print_line_end"); }
W void print_array(Session&, ArrayRecord&) { PENDING("print_array"); }
W void print_command(Session&, std::string_view) { PENDING("print_command"); }
W void scale_command(Session&, std::string_view) { PENDING("scale_command"); }
W void show_structure_command(Session&, std::string_view) { PENDING("show_structure_command"); }
W void show_list_command(Session&) { PENDING("show_list_command"); }
W void open_history_file(Session&, std::string_view) { PENDING("open_history_file"); }
// The abort comes before any StatementPtr exists, so a caller's test for a null statement is not
// reached.
W StatementPtr compile_statement(Session&, std::string_view) { PENDING("compile_statement"); }
W std::optional<CommandRecord> recognize_command(Session&, std::string_view) { PENDING("recognize_command"); }
W int16_t dispatch_command(Session&, const CommandRecord&) { PENDING("dispatch_command"); }
W void print_banner(Session&) { PENDING("print_banner"); }
W void run_statement(Session&) { PENDING("run_statement"); }
// If the fuzz target is linked with this stub, an input that gets as far as the main loop aborts,
// and libFuzzer reports that as a crash.
W void run_main_loop(Session&) { PENDING("run_main_loop"); }
W void shutdown(Session&) { PENDING("shutdown"); }
W ArrayRecord* add_arrays(Session&, ArrayRecord&, ArrayRecord&) { PENDING("add_arrays"); }
W ArrayRecord* subtract_arrays(Session&, ArrayRecord&, ArrayRecord&) { PENDING("subtract_arrays"); }
W ArrayRecord* divide_array(Session&, ArrayRecord&, ArrayRecord&) { PENDING("divide_array"); }
W ArrayRecord* raise_power(Session&, ArrayRecord&, ArrayRecord&) { PENDING("raise_power"); }
W ArrayRecord* negate_array(Session&, ArrayRecord&) { PENDING("negate_array"); }
W ArrayRecord* scale_array(Session&, ArrayRecord&, ArrayRecord&) { PENDING("scale_array"); }
W ArrayRecord* evaluate(Session&, const uint8_t*, const OperandList&, size_t&) { PENDING("evaluate"); }
W ArrayRecord* multiply_arrays(Session&, ArrayRecord&, ArrayRecord&) { PENDING("multiply_arrays"); }
W ArrayRecord* matrix_product(Session&, ArrayRecord&, ArrayRecord&) { PENDING("matrix_product"); }
W ArrayRecord* run_special_statement(Session&, const uint8_t*, const OperandList&, size_t&) { PENDING("run_special_statement"); }
// The position is taken by value here, so the caller's copy stays as it was; evaluate takes it by
// reference and can move it.
W double evaluate_at(Session&, ArrayRecord&, double, const uint8_t*, const OperandList&, size_t) { PENDING("evaluate_at"); }
// Both the code pointer and the operand position are references, so a definition can advance the
// two together for its caller.
W double next_argument_value(Session&, const uint8_t*&, const OperandList&, size_t&) { PENDING("next_argument_value"); }
// Stopping matters for a plain double: a placeholder number returned here would flow into later
// arithmetic unnoticed.
W double checked_pow(Session&, double, double) { PENDING("checked_pow"); }
W double checked_sqrt(Session&, double) { PENDING("checked_sqrt"); }
W double central_differences(Session&, const uint8_t*, ArrayRecord&, double, const OperandList&, size_t, uint8_t) { PENDING("central_differences"); }
W ArrayRecord* fundamental_derivative(Session&, const uint8_t*, ArrayRecord&, ArrayRecord&, const OperandList&, size_t) { PENDING("fundamental_derivative"); }
W void derive_list(Session&) { PENDING("derive_list"); }
// The result travels through the session's operand stack, not a return value, so a stub that
// simply returned could leave the argument there to be taken for the result.
W void apply_element_function(Session&) { PENDING("apply_element_function"); }
W ArrayRecord* integ_a_simpson(Session&, ArrayRecord&, const uint8_t*, const OperandList&, size_t&) { PENDING("integ_a_simpson"); }
W void integ_list(Session&) { PENDING("integ_list"); }
W ArrayRecord* find_root(Session&, uint8_t, ArrayRecord&, const uint8_t*, const OperandList&, size_t&) { PENDING("find_root"); }
// There is no session parameter, so this function has no session error state to report through.
W void run_command_line(const std::string&) { PENDING("run_command_line"); }
}  // namespace gridwork
