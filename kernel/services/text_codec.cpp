// Decimal integers, hex and lines (see text_codec.h). The decimal reader is
// written once over a source of characters, so that a number in a string and
// a number in a file are read by the same rules.
#include "kernel/services/text_codec.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace vorlo {
namespace {

struct text_source {
  const char* p;
  int peek() const { return static_cast<unsigned char>(*p); }
  void advance() { ++p; }
};

// A file read one character ahead: `current` is the next character, EOF at
// the end; finish() gives back the one that was looked at but not taken.
struct file_source {
  std::FILE* file;
  int current;
  explicit file_source(std::FILE* f) : file(f), current(std::getc(f)) {}
  int peek() const { return current == EOF ? 0 : current; }
  void advance() { current = std::getc(file); }
  void finish() {
    if (current != EOF) std::ungetc(current, file);
  }
};

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Reads sign and digits from `in`, leaving it on the first character after
// them; *digits tells whether there were any.
template <class Source>
decimal_status scan_decimal(Source& in, const decimal_form& form, std::int64_t low,
                            std::int64_t high, std::int64_t* value, bool* digits) {
  if (form.leading_space)
    while (in.peek() != 0 && std::isspace(in.peek())) in.advance();
  bool negative = false;
  if ((in.peek() == '-' && form.minus_sign) || (in.peek() == '+' && form.plus_sign)) {
    negative = in.peek() == '-';
    in.advance();
  }
  *value = 0;
  *digits = is_digit(in.peek());
  if (!*digits) return form.no_digits_zero ? decimal_status::ok : decimal_status::no_digits;
  // The magnitude stops growing once it is beyond any int64's, which is all
  // that clamping needs to know.
  constexpr std::uint64_t int64_min_magnitude = static_cast<std::uint64_t>(INT64_MAX) + 1;
  constexpr std::uint64_t beyond = int64_min_magnitude + 1;
  std::uint64_t magnitude = 0;
  for (; is_digit(in.peek()); in.advance()) {
    const auto digit = static_cast<std::uint64_t>(in.peek() - '0');
    magnitude = magnitude > beyond / 10 ? beyond : std::min(beyond, magnitude * 10 + digit);
  }
  const bool beyond_int64 = magnitude > (negative ? int64_min_magnitude : int64_min_magnitude - 1);
  if (beyond_int64) {
    *value = negative ? low : high;
    return decimal_status::out_of_range;
  }
  const std::int64_t v = !negative                          ? static_cast<std::int64_t>(magnitude)
                         : magnitude == int64_min_magnitude ? INT64_MIN
                                                            : -static_cast<std::int64_t>(magnitude);
  if (v < low || v > high) {
    *value = v < low ? low : high;
    return decimal_status::out_of_range;
  }
  *value = v;
  return decimal_status::ok;
}

}  // namespace

decimal_status read_decimal(const char* text, const decimal_form& form, std::int64_t low,
                            std::int64_t high, std::int64_t* value, const char** end) {
  text_source in{text};
  bool digits = false;
  const decimal_status status = scan_decimal(in, form, low, high, value, &digits);
  if (end != nullptr) *end = digits ? in.p : text;
  return status;
}

decimal_status read_decimal(std::FILE* file, const decimal_form& form, std::int64_t low,
                            std::int64_t high, std::int64_t* value) {
  file_source in(file);
  bool digits = false;
  const decimal_status status = scan_decimal(in, form, low, high, value, &digits);
  in.finish();
  return status;
}

bool read_leading_int(const char* text, const decimal_form& form, int* value, const char** end) {
  std::int64_t v = 0;
  const char* stop = nullptr;
  const decimal_status status = read_decimal(text, form, INT_MIN, INT_MAX, &v, &stop);
  if (stop == text || status != decimal_status::ok) return false;
  if (end != nullptr) *end = stop;
  *value = static_cast<int>(v);
  return true;
}

bool read_decimal_range(const char* text, const decimal_form& form, std::int64_t low,
                        std::int64_t high, std::int64_t* first, std::int64_t* last) {
  const char* rest = nullptr;
  if (read_decimal(text, form, low, high, first, &rest) != decimal_status::ok) return false;
  *last = *first;
  if (*rest == '-' && read_decimal(rest + 1, form, low, high, last, &rest) != decimal_status::ok)
    return false;
  return *rest == '\0';
}

int hex_digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void write_hex(std::FILE* file, const void* bytes, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) std::fprintf(file, "%02x", p[i]);
}

namespace {

template <class NextChar>
bool decode_hex_from(NextChar next, void* bytes, std::size_t count) {
  auto* p = static_cast<unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    const int high = hex_digit_value(next());
    if (high < 0) return false;
    const int low = hex_digit_value(next());
    if (low < 0) return false;
    p[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

}  // namespace

bool decode_hex(const char* text, void* bytes, std::size_t count) {
  return decode_hex_from([&text] { return static_cast<unsigned char>(*text++); }, bytes, count);
}

bool read_hex(std::FILE* file, void* bytes, std::size_t count) {
  return decode_hex_from([file] { return std::getc(file); }, bytes, count);
}

bool read_text_line(std::FILE* file, vorlo::string& line, bool* newline) {
  line.clear();
  int c = std::getc(file);
  const bool any = c != EOF;
  for (; c != EOF && c != '\n'; c = std::getc(file)) line.push_back(static_cast<char>(c));
  if (newline != nullptr) *newline = c == '\n';
  return any;
}

}  // namespace vorlo
