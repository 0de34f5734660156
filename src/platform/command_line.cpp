#include "platform/command_line.h"

#include <cstdlib>

namespace gridwork {

void run_command_line(const std::string& command) {
  // What the command does and how it ends is the user's business; the run
  // goes on either way.
  static_cast<void>(std::system(command.c_str()));
}

}  // namespace gridwork
