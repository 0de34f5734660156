#pragma once
// A statement, run by its form.
namespace gridwork {

struct Session;

// Compiles and runs the text held in the statement buffer.
void run_statement(Session& s);

}  // namespace gridwork
