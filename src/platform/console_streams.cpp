#include "platform/console_streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

namespace gridwork {

namespace {

bool is_regular_file(int descriptor) {
  struct stat status;
  return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

void set_up_console_streams() {
  // Nothing in the program writes or reads the standard streams through C
  // stdio, so the C++ streams need not go through it character by
  // character. Standard error stays tied to standard output, so that the
  // console still shows everything in the order it was written.
  std::ios::sync_with_stdio(false);
  // A script read from a file answers nobody line by line: its output can
  // go out in large blocks.
  if (is_regular_file(STDIN_FILENO) && !::isatty(STDOUT_FILENO)) std::cin.tie(nullptr);
}

}  // namespace gridwork
