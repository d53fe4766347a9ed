// Writing a file so that a failure never damages what was there before.
// Checkpoints and the run's parameter record are written this way.
//
// A plain file (or a name that does not exist yet) is written to a temporary
// file of a unique name beside it ("<path>.tmp." and six characters; no
// existing file is ever opened for it), synced, and renamed over it, and the
// folder is synced after the rename, so no moment and no power loss leaves a
// half-written or empty file under the name. A symbolic link is followed and
// its target replaced that way. A FIFO or a character device is written
// straight through and never replaced. Anything else (a folder, a block
// device, a socket) is refused with an error naming it.
#pragma once

#include <cstdio>

#include "kernel/base/memory.h"

namespace vorlo {

struct replacement {
  std::FILE* file = nullptr;
  string destination;  // the name with its links followed
  string temporary;    // empty when written straight through
};

// Opens the output for `path` with `mode`; false when nothing can be written.
bool begin_replacement(const char* path, const char* mode, replacement& output);
// Completes the file and puts it in place; false when any step failed, in
// which case no temporary file is left and the destination is as it was.
bool finish_replacement(replacement& output);

// Closes the output of a file that will not be finished (the run ended while
// it was written): the temporary file is removed, the destination is as it
// was.
void abandon_replacement(replacement& output);

// `write` fills the open file; true when the finished file is in place.
template <class Write>
bool replace_file(const char* path, const char* mode, Write write) {
  replacement output;
  if (!begin_replacement(path, mode, output)) return false;
  try {
    write(output.file);
  } catch (...) {
    abandon_replacement(output);
    throw;
  }
  return finish_replacement(output);
}

}  // namespace vorlo
