// Formatting into the program's own strings (see text_format.h).
#include "kernel/services/text_format.h"

#include <cstdio>

namespace vorlo {

// Formats in two passes: the first only measures, the second writes into a string of exactly that
// length. Measuring uses a copy because vsnprintf leaves the va_list it reads unfit for reuse.
string vformat(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  string text = vformat(format, args);
  va_end(args);
  return text;
}

}  // namespace vorlo
