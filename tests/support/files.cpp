// Whole files as text (see files.h).
#include "tests/support/files.h"

#include <fstream>
#include <sstream>

namespace vorlo::test_support {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // An empty or unopened file inserts nothing and only sets the fail state of text, so the result
  // is an empty string.
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::FILE* text_file(const std::string& text) {
  std::FILE* file = std::tmpfile();
  std::fputs(text.c_str(), file);
  std::rewind(file);
  return file;
}

std::string file_text(std::FILE* file) {
  std::rewind(file);
  std::string text;
  // c is an int so that a 0xFF byte stays distinct from EOF.
  for (int c; (c = std::getc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

}  // namespace vorlo::test_support
