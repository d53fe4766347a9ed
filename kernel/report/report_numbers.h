// The numbers of the report lines written every generation, put into a line
// without printf: the same text as printf's "%d" and "%.*f" gives for every
// value (std::to_chars is defined to match printf in the C locale), for less
// work than a format string parsed and a stream set up for each line.
#pragma once

namespace vorlo {

// The most characters a fixed-point number takes: a sign, the 309 digits of
// the largest double, the point and the most decimals "output.digits" allows.
inline constexpr int max_fixed_length = 1 + 309 + 1 + 100;
// The most characters an int takes, its sign included.
inline constexpr int max_int_length = 11;

// A line assembled in place. Each put_ appends its text followed by one
// space; the caller gives room for what it puts (the lengths above).
struct report_line {
  char* end;
};

// "%.*f" of `value` with `digits` decimals (0 to 100), then a space.
void put_fixed(report_line& line, double value, int digits);
// "%d" of `value`, then a space.
void put_int(report_line& line, int value);

}  // namespace vorlo
