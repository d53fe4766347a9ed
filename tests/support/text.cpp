// Taking the program's output apart in the tests (see text.h).
#include "tests/support/text.h"

#include <cctype>
#include <sstream>

namespace vorlo::test_support {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line end adds no empty line, but inner empty lines are kept: "a\n\nb\n" gives "a", ""
  // and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int count_of(const std::string& text, const std::string& piece) {
  int n = 0;
  // Moving on by one character finds overlaps: "aa" stands twice in "aaa". An empty piece counts
  // once per position, the end included.
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

std::string literally(const std::string& text) {
  static const std::string special = "\\^$.|?*+()[]{}";
  std::string pattern;
  for (char c : text) {
    if (special.find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

std::string case_name(const std::string& text) {
  std::string name;
  for (char c : text) {
    // isalnum is undefined for negative values, which a plain char can hold. Separators are
    // dropped at the start and merged later, so "-a--b-" becomes "a_b_" before the trailing
    // underscore goes.
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "empty" : name;
}

}  // namespace vorlo::test_support
