// Whole files as text for the checkpoint tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vorlo::testing {

// Moves whole files between disk and strings in binary mode, so that line ends and other bytes
// stay as they are, and splits such text at newlines.
inline std::string file_text(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
}

// The newlines are dropped: "a\nb\n" and "a\nb" both give a and b, and empty text gives no lines.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

}  // namespace vorlo::testing
