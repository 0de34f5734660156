#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gridwork {

namespace {

// Same device and inode. Asked of the descriptor already open, so that the
// file checked is the file written, whatever happens to the name meanwhile.
bool is_standard_input(int descriptor) {
  struct stat opened, input;
  return ::fstat(descriptor, &opened) == 0 && ::fstat(STDIN_FILENO, &input) == 0 &&
         opened.st_dev == input.st_dev && opened.st_ino == input.st_ino;
}

}  // namespace

std::FILE* open_append_file(const char* path) {
  // Close-on-exec: the commands that the program runs must not be able to
  // write into the transcript.
  int descriptor = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  std::FILE* file = is_standard_input(descriptor) ? nullptr : ::fdopen(descriptor, "a");
  if (file == nullptr) ::close(descriptor);
  return file;
}

}  // namespace gridwork
