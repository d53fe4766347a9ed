// The text codec: each decimal form's accepted and refused texts with their
// edge values, ranges, hex and lines, in strings and in files alike.
#include "kernel/services/text_codec.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vorlo {
namespace {

// Runs tables of texts through the codec and checks what was accepted, the value and where reading
// stopped; the decimal rows go through a string and then a temporary file, which must agree. The
// forms differ in strictness: the setting form skips white space and reads missing digits as 0,
// the required form skips white space but insists on digits, and the exact form also refuses
// leading white space and a plus sign. file_with returns its stream at the start of the text, and
// the caller closes it.
std::FILE* file_with(const std::string& text) {
  std::FILE* file = std::tmpfile();
  std::fputs(text.c_str(), file);
  std::rewind(file);
  return file;
}

// One text with its expected outcome. Both limits are inclusive, and a number beyond them gives
// the nearer limit as its value. Without digits used is 0, even if white space or a sign came
// first.
struct decimal_case {
  const char* form_name;
  decimal_form form;
  const char* text;
  std::int64_t low, high;
  decimal_status status;
  std::int64_t value;
  int used;  // characters before *end
};

// Widened to 64 bits, the type in which the codec takes its limits.
constexpr std::int64_t int_min = INT_MIN;
constexpr std::int64_t int_max = INT_MAX;

// Digits are consumed to the end even after the value has overflowed: the minus sign and 23 nines
// give used 24 and the value int_min. The 64-bit rows lie on the last number that fits and one
// past it, where there is no wider limit to compare with. "-0" counts as 0, so it passes a lower
// limit of 0 where "-1" does not.
const decimal_case decimal_cases[] = {
    {"setting", setting_decimal, "  -42xyz", int_min, int_max, decimal_status::ok, -42, 5},
    {"setting", setting_decimal, "+7", int_min, int_max, decimal_status::ok, 7, 2},
    {"setting", setting_decimal, "007", int_min, int_max, decimal_status::ok, 7, 3},
    {"setting", setting_decimal, "-0", int_min, int_max, decimal_status::ok, 0, 2},
    {"setting", setting_decimal, "\t\n 9", int_min, int_max, decimal_status::ok, 9, 4},
    {"setting", setting_decimal, "word", int_min, int_max, decimal_status::ok, 0, 0},
    {"setting", setting_decimal, "", int_min, int_max, decimal_status::ok, 0, 0},
    {"setting", setting_decimal, "  -", int_min, int_max, decimal_status::ok, 0, 0},
    {"setting", setting_decimal, "2147483647", int_min, int_max, decimal_status::ok, int_max, 10},
    {"setting", setting_decimal, "-2147483648", int_min, int_max, decimal_status::ok, int_min, 11},
    {"setting", setting_decimal, "2147483648", int_min, int_max, decimal_status::out_of_range,
     int_max, 10},
    {"setting", setting_decimal, "-99999999999999999999999", int_min, int_max,
     decimal_status::out_of_range, int_min, 24},
    {"setting", setting_decimal, "9223372036854775807", INT64_MIN, INT64_MAX, decimal_status::ok,
     INT64_MAX, 19},
    {"setting", setting_decimal, "-9223372036854775808", INT64_MIN, INT64_MAX, decimal_status::ok,
     INT64_MIN, 20},
    {"setting", setting_decimal, "9223372036854775808", INT64_MIN, INT64_MAX,
     decimal_status::out_of_range, INT64_MAX, 19},
    {"setting", setting_decimal, "-9223372036854775809", INT64_MIN, INT64_MAX,
     decimal_status::out_of_range, INT64_MIN, 20},
    {"required", required_decimal, " +12 ", int_min, int_max, decimal_status::ok, 12, 4},
    {"required", required_decimal, "", int_min, int_max, decimal_status::no_digits, 0, 0},
    {"required", required_decimal, "+", int_min, int_max, decimal_status::no_digits, 0, 0},
    {"required", required_decimal, "- 5", int_min, int_max, decimal_status::no_digits, 0, 0},
    {"required", required_decimal, "-1", 0, int_max, decimal_status::out_of_range, 0, 2},
    {"required", required_decimal, "-0", 0, int_max, decimal_status::ok, 0, 2},
    {"exact", exact_decimal, "-17\n", INT64_MIN, INT64_MAX, decimal_status::ok, -17, 3},
    {"exact", exact_decimal, "0012", INT64_MIN, INT64_MAX, decimal_status::ok, 12, 4},
    {"exact", exact_decimal, " 5", INT64_MIN, INT64_MAX, decimal_status::no_digits, 0, 0},
    {"exact", exact_decimal, "+5", INT64_MIN, INT64_MAX, decimal_status::no_digits, 0, 0},
    {"exact", exact_decimal, "-", INT64_MIN, INT64_MAX, decimal_status::no_digits, 0, 0},
};

TEST(TextCodec, DecimalsInStringsAndFiles) {
  for (const decimal_case& c : decimal_cases) {
    SCOPED_TRACE(std::string(c.form_name) + " \"" + c.text + "\"");
    // No row expects -1, so a value left unwritten shows up, even where 0 is expected.
    std::int64_t value = -1;
    const char* end = nullptr;
    EXPECT_EQ(read_decimal(c.text, c.form, c.low, c.high, &value, &end), c.status);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(end - c.text, c.used);

    // From a file the number is read the same; the character after its
    // digits stays unread.
    std::FILE* file = file_with(c.text);
    // Reset, so that the result from the string cannot pass for the file's.
    value = -1;
    EXPECT_EQ(read_decimal(file, c.form, c.low, c.high, &value), c.status);
    EXPECT_EQ(value, c.value);
    // The position is checked just for texts with digits. For "  -" the string's end returns to
    // the start, but a C stream guarantees a single character of push-back.
    if (c.used > 0) {
      EXPECT_EQ(std::ftell(file), c.used);
    }
    std::fclose(file);
  }
}

TEST(TextCodec, LeadingIntNeedsDigitsThatFit) {
  int value = 0;
  const char* end = nullptr;
  // Reading stops at the second minus sign, which cannot continue a number, and leaves it for the
  // caller.
  EXPECT_TRUE(read_leading_int(" -3-4", required_decimal, &value, &end));
  EXPECT_EQ(value, -3);
  EXPECT_STREQ(end, "-4");
  EXPECT_FALSE(read_leading_int("2147483648", required_decimal, &value, &end));
  EXPECT_FALSE(read_leading_int("x", required_decimal, &value, &end));
  // A form that reads no digits as 0 still has nothing to show for an int.
  EXPECT_FALSE(read_leading_int("x", setting_decimal, &value, &end));
  // Still the value of the first call: the refused texts did not touch it.
  EXPECT_EQ(value, -3);
}

TEST(TextCodec, Ranges) {
  // A lone number is both ends of its range. In "-2--1" the middle minus is the separator and the
  // others are signs. White space may come before a number, as in " 1- 3", but not before the
  // separator, as in "2 - 6".
  const struct {
    const char* text;
    decimal_form form;
    bool accepted;
    std::int64_t first, last;
  } cases[] = {
      {"2-6", required_decimal, true, 2, 6},
      {"4", required_decimal, true, 4, 4},
      {" 1- 3", required_decimal, true, 1, 3},
      {"6-2", required_decimal, true, 6, 2},  // the order is the caller's to judge
      {"-2--1", required_decimal, true, -2, -1},
      {"2-", required_decimal, false, 0, 0},
      {"-", required_decimal, false, 0, 0},
      {"", required_decimal, false, 0, 0},
      {"2-6x", required_decimal, false, 0, 0},
      {"2 - 6", required_decimal, false, 0, 0},
      {"2-2147483648", required_decimal, false, 0, 0},
      // Missing numbers count as 0 where the form says so.
      {"", setting_decimal, true, 0, 0},
      {"-", setting_decimal, true, 0, 0},
      {"5-", setting_decimal, true, 5, 0},
      {" ", setting_decimal, false, 0, 0},
  };
  // In the setting form "5-" ends at 0 because its second number is missing. A single blank is
  // refused: without digits nothing is consumed, so the blank remains as unread text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int64_t first = 0;
    std::int64_t last = 0;
    const bool accepted = read_decimal_range(c.text, c.form, INT_MIN, INT_MAX, &first, &last);
    EXPECT_EQ(accepted, c.accepted);
    // The bounds of a refused row are fillers, so they are compared just when both sides accept.
    if (accepted && c.accepted) {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(last, c.last);
    }
  }
}

TEST(TextCodec, HexRoundTripsAndRefusesOtherDigits) {
  // 0x00 and 0x0f would lose a digit if leading zeros were dropped.
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  std::FILE* file = std::tmpfile();
  write_hex(file, bytes, sizeof bytes);
  // C requires repositioning between writing and reading the same stream; this also returns to the
  // first digit.
  std::rewind(file);
  // Eight digits and a terminator, which fread does not add.
  char text[9] = {};
  ASSERT_EQ(std::fread(text, 1, 8, file), 8u);
  EXPECT_STREQ(text, "000fa5ff");
  std::rewind(file);
  unsigned char back[4] = {};
  EXPECT_TRUE(read_hex(file, back, sizeof back));
  // Built from pointer pairs, so the zero byte at the front does not end the text.
  EXPECT_EQ(std::string(back, back + 4), std::string(bytes, bytes + 4));
  EXPECT_FALSE(read_hex(file, back, 1));  // at the end of the file
  std::fclose(file);

  // Four bytes need eight lower-case digits: these have capitals, one digit too few, a blank, a
  // prefix, or nothing at all.
  for (const char* bad : {"000FA5ff", "000fa5f", "000fa5 f", "0x0fa5ff", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(decode_hex(bad, back, sizeof back));
  }
  EXPECT_TRUE(decode_hex("000fa5ffzz", back, sizeof back));  // what follows is the caller's
}

TEST(TextCodec, LinesOfAnyLength) {
  const std::string long_line(5000, 'y');
  std::FILE* file = file_with("one\r\n\n" + long_line + "\nlast");
  // The same string serves all reads, so each must replace what the one before left; the empty
  // second line would otherwise still show "one".
  vorlo::string line;
  bool newline = false;
  const struct {
    std::string text;
    bool newline;
  } expected[] = {{"one\r", true}, {"", true}, {long_line, true}, {"last", false}};
  for (const auto& e : expected) {
    // A last line without a newline still counts as read, with the flag false; just the next call
    // reports the end.
    ASSERT_TRUE(read_text_line(file, line, &newline));
    EXPECT_EQ(std::string(line.c_str(), line.size()), e.text);
    EXPECT_EQ(newline, e.newline);
  }
  EXPECT_FALSE(read_text_line(file, line, &newline));
  // Reaching the end also empties the string, so "last" cannot be taken for another line.
  EXPECT_TRUE(line.empty());
  std::fclose(file);
}

}  // namespace
}  // namespace vorlo
