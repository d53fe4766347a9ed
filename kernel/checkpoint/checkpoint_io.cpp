// Byte-level reading and writing of checkpoint files (see checkpoint_io.h).
#include "kernel/checkpoint/checkpoint_io.h"

#include <climits>

#include "kernel/services/output.h"

namespace vorlo {

namespace {

bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Gives 0 when the position is unknown or past the recorded size, so room_for then refuses every
// positive count of non-empty items.
long bytes_left(const checkpoint_reader& reader) {
  long here = std::ftell(reader.file);
  if (here < 0 || here > reader.file_size) return 0;
  return reader.file_size - here;
}

}  // namespace

void write_hex_triple(std::FILE* file, double a, double b, double c) {
  write_hex(file, &a, sizeof a);
  std::fputc(' ', file);
  write_hex(file, &b, sizeof b);
  std::fputc(' ', file);
  write_hex(file, &c, sizeof c);
}

// Keeps the file_name pointer itself, so the name must outlive the reader, whose corruption
// messages print it.
std::FILE* open_checkpoint_input(checkpoint_reader& reader, const char* file_name) {
  reader.file_name = file_name;
  reader.file = std::fopen(file_name, "rb");
  if (reader.file == nullptr) return nullptr;
  // The reader steps back over what it has read, so only a file in which it
  // can move around will do.
  if (std::fseek(reader.file, 0, SEEK_END) != 0 ||
      (reader.file_size = std::ftell(reader.file)) < 0) {
    std::fclose(reader.file);
    // Reset after closing, since an owner that closes any non-null file would otherwise close it
    // twice.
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
  // Widened before multiplying: 2000000000 items of 24 bytes make 48000000000, too much for a
  // 32-bit int. A negative count passes this test, so callers must refuse it themselves.
  return static_cast<long long>(count) * min_bytes <= bytes_left(reader);
}

int read_count(checkpoint_reader& reader, int min_bytes) {
  int n = read_int(reader);
  // With min_bytes 24, a count of 5 needs 120 bytes left in the file.
  if (n < 0 || !room_for(reader, n, min_bytes)) checkpoint_corrupted(reader);
  return n;
}

int read_char(checkpoint_reader& reader) {
  int c = std::getc(reader.file);
  if (c == EOF) checkpoint_corrupted(reader);
  return c;
}

void expect_char(checkpoint_reader& reader, char expected) {
  // read_char returns bytes as 0 to 255, so the expected char is made unsigned too; where char is
  // signed, a byte above 127 would otherwise never match.
  if (read_char(reader) != static_cast<unsigned char>(expected)) checkpoint_corrupted(reader);
}

void expect_text(checkpoint_reader& reader, const char* expected) {
  for (const char* p = expected; *p != '\0'; ++p) expect_char(reader, *p);
}

vorlo::string read_line(checkpoint_reader& reader) {
  vorlo::string line;
  bool newline = false;
  // A last line cut off before its newline counts as corruption, even if it holds text.
  if (!read_text_line(reader.file, line, &newline) || !newline) checkpoint_corrupted(reader);
  return line;
}

namespace {

std::int64_t read_int_within(checkpoint_reader& reader, std::int64_t low, std::int64_t high) {
  std::int64_t value = 0;
  if (read_decimal(reader.file, exact_decimal, low, high, &value) != decimal_status::ok)
    checkpoint_corrupted(reader);
  return value;
}

}  // namespace

std::int64_t read_int64(checkpoint_reader& reader) {
  return read_int_within(reader, INT64_MIN, INT64_MAX);
}

int read_int(checkpoint_reader& reader) {
  return static_cast<int>(read_int_within(reader, INT_MIN, INT_MAX));
}

// For the key "subpop:" and the value 3, exactly "subpop: 3" and a newline are accepted. The key
// includes its colon; the single blank is checked here.
int read_keyed_int(checkpoint_reader& reader, const char* key) {
  expect_text(reader, key);
  expect_char(reader, ' ');
  int value = read_int(reader);
  expect_char(reader, '\n');
  return value;
}

vorlo::string read_decimal_text(checkpoint_reader& reader) {
  // "%f" of a double has at most 309 digits before the point and 6 after.
  constexpr std::size_t longest = 320;
  vorlo::string text;
  int c = read_char(reader);
  for (; !is_blank(c); c = read_char(reader)) {
    // Tested before appending, so a word of 320 characters is still accepted and the 321st is
    // corruption. A sign, 309 digits, the point and 6 decimals come to 317.
    if (text.size() == longest) checkpoint_corrupted(reader);
    text.push_back(static_cast<char>(c));
  }
  if (text.empty()) checkpoint_corrupted(reader);
  // Pushed back so that the caller can check which separator it is.
  std::ungetc(c, reader.file);  // the separator is the caller's
  return text;
}

void check_decimal(const checkpoint_reader& reader, const vorlo::string& text, double value) {
  char written[400];
  std::snprintf(written, sizeof written, "%f", value);
  // Compared as text, not as numbers: for 0.5 the file must say "0.500000", and "0.5" is refused.
  if (text != written) checkpoint_corrupted(reader);
}

void read_hex(checkpoint_reader& reader, void* bytes, std::size_t count) {
  // Calls the overload that takes a FILE, which reports failure by its result; this one turns that
  // into the fatal error.
  if (!read_hex(reader.file, bytes, count)) checkpoint_corrupted(reader);
}

// Mirrors write_hex_triple and stops right after the third group, leaving the separator that
// follows to the caller.
void read_hex_triple(checkpoint_reader& reader, double& a, double& b, double& c) {
  read_hex(reader, &a, sizeof a);
  expect_char(reader, ' ');
  read_hex(reader, &b, sizeof b);
  expect_char(reader, ' ');
  read_hex(reader, &c, sizeof c);
}

}  // namespace vorlo
