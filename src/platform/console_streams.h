#pragma once
// How the process's standard streams are set up for the calculator.
namespace gridwork {

// Gives the C++ standard streams their own buffers, no longer shared with
// C stdio, standard error included, and keeps the flush of standard output
// and standard error before each read of standard input only where someone
// may be waiting for the answer: a user at a terminal, a program feeding the
// input through a pipe, or a terminal watching the output. A broken pipe
// makes a write fail rather than end the process. Called once, before any
// input or output.
void set_up_console_streams();

}  // namespace gridwork
