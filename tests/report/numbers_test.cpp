// The report lines' numbers: for a table of values that printf formats in
// ways easy to get wrong (signs of zero, rounding at the last digit, ties,
// the largest and smallest doubles, infinities and NaN), put_fixed and
// put_int give the bytes printf gives, at every precision a run may ask for.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "kernel/report/report_numbers.h"

namespace vorlo {
namespace {

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
  std::vector<char> text(1024);
  va_list args;
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  return text.data();
}

std::string put(double value, int digits) {
  std::vector<char> text(max_fixed_length + 2);
  report_line line{text.data()};
  put_fixed(line, value, digits);
  return {text.data(), line.end};
}

std::string put(int value) {
  std::vector<char> text(max_int_length + 2);
  report_line line{text.data()};
  put_int(line, value);
  return {text.data(), line.end};
}

const double hard_values[] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    1.5,
    2.5,
    -2.5,
    0.125,
    0.375,
    -0.125,
    0.0005,
    0.00049999999999999995,
    -0.0004,
    0.05,
    0.15,
    0.25,
    0.35,
    1.0005,
    2.675,
    9.9995,
    99.9999999,
    0.1,
    0.2,
    0.3,
    1.0 / 3.0,
    2.0 / 3.0,
    203.0,
    89.0 / 7.0,
    1e-7,
    -1e-7,
    123456789.987654321,
    4503599627370495.5,
    9007199254740993.0,
    1e21,
    1e22,
    1.7976931348623157e308,
    -1.7976931348623157e308,
    DBL_MIN,
    DBL_TRUE_MIN,
    -DBL_TRUE_MIN,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
};

TEST(ReportNumbers, FixedPointIsWhatPrintfWrites) {
  const int precisions[] = {0, 1, 2, 3, 4, 6, 7, 10, 17, 20, 50, 100};
  for (const double value : hard_values) {
    for (const int digits : precisions) {
      EXPECT_EQ(put(value, digits), printed("%.*lf ", digits, value))
          << "value " << printed("%a", value) << ", " << digits << " digits";
    }
  }
}

TEST(ReportNumbers, FixedPointOfValuesAroundEveryRoundingEdge) {
  // Halfway cases of the last decimal and the doubles on either side.
  for (int k = 0; k < 2000; ++k) {
    const double tie = (2 * k + 1) / 2000.0;
    for (const double value : {std::nextafter(tie, 0.0), tie, std::nextafter(tie, 2.0)}) {
      EXPECT_EQ(put(value, 3), printed("%.3lf ", value)) << printed("%a", value);
      EXPECT_EQ(put(-value, 3), printed("%.3lf ", -value)) << printed("%a", -value);
    }
  }
}

TEST(ReportNumbers, IntegersAreWhatPrintfWrites) {
  for (const int value : {0, 1, -1, 9, 10, -10, 99999, INT_MAX, INT_MIN, INT_MIN + 1})
    EXPECT_EQ(put(value), printed("%d ", value));
}

}  // namespace
}  // namespace vorlo
