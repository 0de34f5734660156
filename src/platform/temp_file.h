#pragma once
// A fresh temporary file in the current directory. The name is taken by an
// exclusive create, so no other process can claim it between the choice of
// the name and the open.
#include <cstdio>
#include <string>

#include "platform/file_system.h"

namespace gridwork {

struct TempFile {
  std::string path;           // relative to the current directory; empty when none could be made
  std::FILE* file = nullptr;  // open for reading and writing; nullptr when none could be made
  FileIdentity identity;      // of the file made, which only it has
};

// Tries fresh random names while the chosen one exists; gives up on any
// other failure, or after a bounded number of taken names.
TempFile create_temp_file(FileSystem& files);

}  // namespace gridwork
