// Writing a file so that a failure never damages what was there before: the
// file is written under a temporary name beside it and renamed into place
// only when it is complete. Checkpoints and the run's parameter record are
// written this way.
#pragma once

#include <cstdio>

#include "kernel/run/memory.h"

namespace vorlo {

// Opens "<path>.tmp" with `mode`; null when it cannot be opened.
std::FILE* begin_replacement(const char* path, const char* mode, string& temporary);
// Flushes and closes the temporary file and renames it to `path`; on any
// failure removes it and returns false, leaving `path` as it was.
bool finish_replacement(std::FILE* file, const string& temporary, const char* path);

// `write` fills the open file; true when the finished file is in place.
template <class Write>
bool replace_file(const char* path, const char* mode, Write write) {
  string temporary;
  std::FILE* file = begin_replacement(path, mode, temporary);
  if (file == nullptr) return false;
  write(file);
  return finish_replacement(file, temporary, path);
}

}  // namespace vorlo
