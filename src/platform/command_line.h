#pragma once
// Hands a command line to the operating system's command interpreter.
#include <string>

namespace gridwork {

// Waits until the command finishes; its status is ignored.
void run_command_line(const std::string& command);

}  // namespace gridwork
