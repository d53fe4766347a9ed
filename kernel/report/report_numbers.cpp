// The report lines' numbers (see report_numbers.h).
#include "kernel/report/report_numbers.h"

#include <charconv>

namespace vorlo {

// Appends numbers to the caller's buffer with std::to_chars, moving line.end past the digits and
// one space; no terminating null is written.
void put_fixed(report_line& line, double value, int digits) {
  line.end =
      std::to_chars(line.end, line.end + max_fixed_length, value, std::chars_format::fixed, digits)
          .ptr;
  *line.end++ = ' ';
}

void put_int(report_line& line, int value) {
  line.end = std::to_chars(line.end, line.end + max_int_length, value).ptr;
  *line.end++ = ' ';
}

}  // namespace vorlo
