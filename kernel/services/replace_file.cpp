// Temporary file, then rename: the one way files that must never be left
// half-written are written.
#include "kernel/services/replace_file.h"

namespace vorlo {

std::FILE* begin_replacement(const char* path, const char* mode, string& temporary) {
  temporary = path;
  temporary += ".tmp";
  return std::fopen(temporary.c_str(), mode);
}

bool finish_replacement(std::FILE* file, const string& temporary, const char* path) {
  bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  written = std::fclose(file) == 0 && written;
  if (written && std::rename(temporary.c_str(), path) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

}  // namespace vorlo
