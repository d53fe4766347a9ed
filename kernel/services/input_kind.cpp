// Path kinds for the readers of the user's files.
#include "kernel/services/input_kind.h"

#include <filesystem>
#include <system_error>

namespace vorlo {

input_kind kind_of_input(const char* path) {
  std::error_code error;
  // status follows symbolic links, so a link to a directory counts as a folder; the error_code
  // overload reports a failed query through error instead of throwing.
  const std::filesystem::file_type type = std::filesystem::status(path, error).type();
  if (error) return input_kind::file;
  switch (type) {
    case std::filesystem::file_type::directory:
      return input_kind::folder;
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      return input_kind::device;
    // Pipes and sockets also count as files here.
    default:
      return input_kind::file;
  }
}

}  // namespace vorlo
