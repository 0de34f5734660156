#pragma once
// How the process's standard streams are set up for the calculator.
namespace gridwork {

// Gives the C++ standard output and error streams buffers of their own
// (platform/console_buffer.h), not shared with C stdio, and keeps the
// flush of standard output and standard error before each read of standard
// input only where someone may be waiting for the answer: a user at a
// terminal, a program feeding the input through a pipe, or a terminal
// watching the output. A signal that ends the process still writes out the
// reports that standard error holds. A broken pipe makes a write fail
// rather than end the process. A standard stream that is closed at start
// stays so to the program, rather than becoming one of its files. Called
// once, before any input or output.
void set_up_console_streams();

// Writes out standard output and standard error. False when something for
// standard output could not be written, for any cause but a reader that has
// gone (which only ends the run): standard error then says why, in one
// line.
bool write_out_console();

}  // namespace gridwork
