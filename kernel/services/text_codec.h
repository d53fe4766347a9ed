// The pieces every reader of text takes apart the same way: decimal integers,
// ranges of two of them, binary values as hex, and lines of any length.
// Parameter settings, option texts, trail files, files of trees and
// checkpoints all go through these; what differs between them (whether white
// space or a '+' may stand before a number, whether a missing number counts
// as 0) is chosen by the caller as a decimal_form, so that no reader accepts
// more or less than it always did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kernel/base/memory.h"

namespace vorlo {

// What may stand around the digits of a decimal integer.
struct decimal_form {
  bool leading_space;   // white space before the number is skipped
  bool plus_sign;       // a '+' is accepted as well as a '-'
  bool minus_sign;      // a '-' is accepted
  bool no_digits_zero;  // no digits read as 0 instead of being refused
};

// The standard conversion of settings: white space, either sign, no digits
// giving 0, whatever follows left to the caller.
inline constexpr decimal_form setting_decimal{true, true, true, true};
// The same, but a number must have digits: option values, trail sizes, the
// numbers of the constant section.
inline constexpr decimal_form required_decimal{true, true, true, false};
// A checkpoint's own numbers: an optional '-' and digits, nothing else.
inline constexpr decimal_form exact_decimal{false, false, true, false};

enum class decimal_status { ok, no_digits, out_of_range };

// Reads a decimal integer at the start of `text` as `form` allows. *value
// receives it, clamped to [low, high] when it lies outside (out_of_range),
// and 0 when there are no digits. *end, when given, receives the first
// character after the digits, or `text` itself when there are none (the
// digits of an out-of-range number are passed over all the same).
decimal_status read_decimal(const char* text, const decimal_form& form, std::int64_t low,
                            std::int64_t high, std::int64_t* value, const char** end = nullptr);

// The same from a file: the character after the number is left unread.
decimal_status read_decimal(std::FILE* file, const decimal_form& form, std::int64_t low,
                            std::int64_t high, std::int64_t* value);

// An int at the start of `text`: true when it has digits and fits an int.
bool read_leading_int(const char* text, const decimal_form& form, int* value,
                      const char** end = nullptr);

// "N" or "N-M" making up the whole of `text`, each number as `form` allows
// and within [low, high]; "N" gives N for both. False for anything else.
bool read_decimal_range(const char* text, const decimal_form& form, std::int64_t low,
                        std::int64_t high, std::int64_t* first, std::int64_t* last);

// 0 to 15 for the lowercase hex digits, -1 for any other character.
int hex_digit_value(int c);
// `count` bytes in memory order, two lowercase hex digits each.
void write_hex(std::FILE* file, const void* bytes, std::size_t count);
// Decodes 2 * count hex digits from `text` into `bytes`; false at the first
// character that is not one (nothing after it is looked at).
bool decode_hex(const char* text, void* bytes, std::size_t count);
// The same from a file; false at the end of the file too.
bool read_hex(std::FILE* file, void* bytes, std::size_t count);

// Reads the rest of a line into `line`, without its newline. False when the
// file was at its end before any character. *newline, when given, tells
// whether a newline ended the line (rather than the end of the file). Only
// the newline ends a line: a carriage return before it stays in the text.
bool read_text_line(std::FILE* file, vorlo::string& line, bool* newline = nullptr);

}  // namespace vorlo
