// Whole files as text (see files.h).
#include "tests/support/files.h"

#include <fstream>
#include <sstream>

namespace vorlo::test_support {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace vorlo::test_support
