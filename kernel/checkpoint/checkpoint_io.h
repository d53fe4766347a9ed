// Byte-level reading and writing of checkpoint files, shared by every section.
//
// Binary values travel as lowercase hex, two digits per byte in memory order.
// The reader works character by character on the same FILE that the other
// subsystems' section readers use, so nothing is buffered behind their backs.
// It is strict: every separator the writer puts down must be there, lines may
// be of any length, and any deviation is a fatal error that names the file and
// the section being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kernel/base/memory.h"
#include "kernel/services/text_codec.h"

namespace vorlo {

// Three doubles as three groups of 16 hex digits separated by single blanks,
// the way fitness figures are stored.
void write_hex_triple(std::FILE* file, double a, double b, double c);

struct checkpoint_reader {
  std::FILE* file = nullptr;
  const char* file_name = "";
  const char* section = "global";  // named in the corruption message
  long file_size = 0;
};

// Opens `file_name` for reading; null when it cannot be opened or is not a
// file one can move around in (a pipe).
std::FILE* open_checkpoint_input(checkpoint_reader& reader, const char* file_name);

// Fatal error "checkpoint file corrupted in <section> section." naming the file.
[[noreturn]] void checkpoint_corrupted(const checkpoint_reader& reader);

// Whether `count` items that each take at least `min_bytes` bytes still fit
// in what is left of the file: the bound for any count read from it, so a
// corrupted count never makes the reader allocate wildly.
bool room_for(const checkpoint_reader& reader, int count, int min_bytes);
// A count of items that each take at least `min_bytes` bytes of what is left.
int read_count(checkpoint_reader& reader, int min_bytes);

// The next character; the end of the file is corruption.
int read_char(checkpoint_reader& reader);
void expect_char(checkpoint_reader& reader, char expected);
void expect_text(checkpoint_reader& reader, const char* expected);
// The rest of the line, without its newline (which is consumed).
vorlo::string read_line(checkpoint_reader& reader);
// A decimal int: optional '-', then digits, within the range of int.
int read_int(checkpoint_reader& reader);
// The same within the range of a 64-bit integer.
std::int64_t read_int64(checkpoint_reader& reader);
// "<key> <int>\n" with the key word checked.
int read_keyed_int(checkpoint_reader& reader, const char* key);
// A decimal number written for people beside a value's exact hex: read as a
// word here, and compared once the value is known with what the writer makes
// of it, so a change to either is caught.
vorlo::string read_decimal_text(checkpoint_reader& reader);
void check_decimal(const checkpoint_reader& reader, const vorlo::string& text, double value);
void read_hex(checkpoint_reader& reader, void* bytes, std::size_t count);
void read_hex_triple(checkpoint_reader& reader, double& a, double& b, double& c);

}  // namespace vorlo
