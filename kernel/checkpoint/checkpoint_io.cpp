// Byte-level reading and writing of checkpoint files (see checkpoint_io.h).
#include "kernel/checkpoint/checkpoint_io.h"

#include <climits>

#include "kernel/services/output.h"

namespace vorlo {

namespace {

int hex_digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

long bytes_left(const checkpoint_reader& reader) {
  long here = std::ftell(reader.file);
  if (here < 0 || here > reader.file_size) return 0;
  return reader.file_size - here;
}

}  // namespace

void write_hex(std::FILE* file, const void* bytes, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) std::fprintf(file, "%02x", p[i]);
}

void write_hex_triple(std::FILE* file, double a, double b, double c) {
  write_hex(file, &a, sizeof a);
  std::fputc(' ', file);
  write_hex(file, &b, sizeof b);
  std::fputc(' ', file);
  write_hex(file, &c, sizeof c);
}

std::FILE* open_checkpoint_input(checkpoint_reader& reader, const char* file_name) {
  reader.file_name = file_name;
  reader.file = std::fopen(file_name, "rb");
  if (reader.file == nullptr) return nullptr;
  // The reader steps back over what it has read, so only a file in which it
  // can move around will do.
  if (std::fseek(reader.file, 0, SEEK_END) != 0 ||
      (reader.file_size = std::ftell(reader.file)) < 0) {
    std::fclose(reader.file);
    reader.file = nullptr;
    return nullptr;
  }
  std::rewind(reader.file);
  return reader.file;
}

void checkpoint_corrupted(const checkpoint_reader& reader) {
  fatal_error("checkpoint file corrupted in %s section.  (\"%s\")", reader.section,
              reader.file_name);
}

bool room_for(const checkpoint_reader& reader, int count, int min_bytes) {
  return static_cast<long long>(count) * min_bytes <= bytes_left(reader);
}

int read_count(checkpoint_reader& reader, int min_bytes) {
  int n = read_int(reader);
  if (n < 0 || !room_for(reader, n, min_bytes)) checkpoint_corrupted(reader);
  return n;
}

int read_char(checkpoint_reader& reader) {
  int c = std::getc(reader.file);
  if (c == EOF) checkpoint_corrupted(reader);
  return c;
}

void expect_char(checkpoint_reader& reader, char expected) {
  if (read_char(reader) != static_cast<unsigned char>(expected)) checkpoint_corrupted(reader);
}

void expect_text(checkpoint_reader& reader, const char* expected) {
  for (const char* p = expected; *p != '\0'; ++p) expect_char(reader, *p);
}

vorlo::string read_line(checkpoint_reader& reader) {
  vorlo::string line;
  for (int c = read_char(reader); c != '\n'; c = read_char(reader))
    line.push_back(static_cast<char>(c));
  return line;
}

std::int64_t read_int64(checkpoint_reader& reader) {
  int c = read_char(reader);
  bool negative = c == '-';
  if (negative) c = read_char(reader);
  if (c < '0' || c > '9') checkpoint_corrupted(reader);
  // Accumulated as a negative number, whose range holds INT64_MIN.
  std::int64_t value = 0;
  while (c >= '0' && c <= '9') {
    const int digit = c - '0';
    if (value < (INT64_MIN + digit) / 10) checkpoint_corrupted(reader);
    value = value * 10 - digit;
    c = std::getc(reader.file);
  }
  if (c != EOF) std::ungetc(c, reader.file);
  if (!negative) {
    if (value == INT64_MIN) checkpoint_corrupted(reader);
    value = -value;
  }
  return value;
}

int read_int(checkpoint_reader& reader) {
  std::int64_t value = read_int64(reader);
  if (value > INT_MAX || value < INT_MIN) checkpoint_corrupted(reader);
  return static_cast<int>(value);
}

int read_keyed_int(checkpoint_reader& reader, const char* key) {
  expect_text(reader, key);
  expect_char(reader, ' ');
  int value = read_int(reader);
  expect_char(reader, '\n');
  return value;
}

vorlo::string read_decimal(checkpoint_reader& reader) {
  // "%f" of a double has at most 309 digits before the point and 6 after.
  constexpr std::size_t longest = 320;
  vorlo::string text;
  int c = read_char(reader);
  for (; !is_blank(c); c = read_char(reader)) {
    if (text.size() == longest) checkpoint_corrupted(reader);
    text.push_back(static_cast<char>(c));
  }
  if (text.empty()) checkpoint_corrupted(reader);
  std::ungetc(c, reader.file);  // the separator is the caller's
  return text;
}

void check_decimal(const checkpoint_reader& reader, const vorlo::string& text, double value) {
  char written[400];
  std::snprintf(written, sizeof written, "%f", value);
  if (text != written) checkpoint_corrupted(reader);
}

void read_hex(checkpoint_reader& reader, void* bytes, std::size_t count) {
  auto* p = static_cast<unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    int high = hex_digit_value(read_char(reader));
    int low = hex_digit_value(read_char(reader));
    if (high < 0 || low < 0) checkpoint_corrupted(reader);
    p[i] = static_cast<unsigned char>(high * 16 + low);
  }
}

void read_hex_triple(checkpoint_reader& reader, double& a, double& b, double& c) {
  read_hex(reader, &a, sizeof a);
  expect_char(reader, ' ');
  read_hex(reader, &b, sizeof b);
  expect_char(reader, ' ');
  read_hex(reader, &c, sizeof c);
}

}  // namespace vorlo
