#pragma once
// A text file opened for appending, as the transcript of a run is.
#include <cstdio>

namespace gridwork {

// Opens `path` for appending in text mode, made if it does not exist, with
// a descriptor that commands run by the program do not inherit.
// Refuses (nullptr) the file that standard input reads from, under any of
// its names: a transcript written into its own script would be read back
// without end.
std::FILE* open_append_file(const char* path);

}  // namespace gridwork
