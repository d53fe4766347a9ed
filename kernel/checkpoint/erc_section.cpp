// The constant section of a checkpoint (see erc_section.h). Its lines are
// read whole and taken apart with the standard number grammar (white space
// and a sign allowed before a number), everything after the value being for
// people.
#include "kernel/checkpoint/erc_section.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "kernel/base/memory.h"
#include "kernel/services/output.h"
#include "kernel/services/text_codec.h"

namespace vorlo {
namespace {

[[noreturn]] void corrupt_section(const char* file_name) {
  fatal_error("checkpoint file \"%s\" corrupted in erc section.", file_name);
}

// Whether `count` block lines can still follow in the file: each takes at
// least "0 0 00000000" and its line end, so a larger count is corruption,
// not a reason to allocate.
bool block_lines_fit(std::FILE* file, int count) {
  constexpr long shortest_line = 12;
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return true;
  const long end = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0) return false;
  return count <= (end - here) / shortest_line;
}

bool read_count(const char*& p, int& value) {
  std::int64_t v = 0;
  const char* end = nullptr;
  if (read_decimal(p, required_decimal, 0, INT_MAX, &v, &end) != decimal_status::ok) return false;
  value = static_cast<int>(v);
  p = end;
  return true;
}

bool read_value_hex(const char*& p, gp_value& value) {
  unsigned char bytes[sizeof(gp_value)];
  if (!decode_hex(p, bytes, sizeof bytes)) return false;
  std::memcpy(&value, bytes, sizeof value);
  p += 2 * sizeof bytes;
  return true;
}

// The number and the count, then the value; the rest of the line is for
// people.
void parse_block_line(const vorlo::string& line, int count, erc_block& block, int& index,
                      const char* file_name) {
  const char* p = line.c_str();
  if (!read_count(p, index) || index >= count || *p++ != ' ') corrupt_section(file_name);
  if (!read_count(p, block.refcount) || *p++ != ' ') corrupt_section(file_name);
  if (!read_value_hex(p, block.erc_value) || (*p != ' ' && *p != '\0')) corrupt_section(file_name);
}

void write_people_text(std::FILE* file, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) std::fputc(*p == '\n' || *p == '\r' ? ' ' : *p, file);
}

}  // namespace

erc_indexes_by_block erc_write_section(const erc_pool& pool, std::FILE* file) {
  erc_indexes_by_block table;
  table.count = pool.in_use;
  if (table.count > 0)
    table.entries = static_cast<erc_index_entry*>(mem_alloc(sizeof(erc_index_entry) * table.count));
  std::fprintf(file, "erc-count: %d\n", pool.in_use);
  int index = 0;
  for (const erc_block* b = pool.used_header->link; b != nullptr && index < table.count;
       b = b->link, ++index) {
    std::fprintf(file, "%d %d ", index, b->refcount);
    write_hex(file, &b->erc_value, sizeof b->erc_value);
    // A block loaded from a checkpoint that no tree names has no terminal.
    if (b->function != nullptr && b->function->ephem_str != nullptr) {
      std::fprintf(file, " %s ", b->function->name);
      write_people_text(file, b->function->ephem_str(b->erc_value));
      std::fputc('\n', file);
    } else {
      std::fputs(" - -\n", file);
    }
    table.entries[index] = {b, index};
  }
  erc_sort_indexes(table);
  return table;
}

erc_blocks_by_index erc_read_section(erc_pool& pool, std::FILE* file, const char* file_name) {
  erc_blocks_by_index result;
  vorlo::string line;
  if (!read_text_line(file, line)) corrupt_section(file_name);
  const char* p = line.c_str();
  while (*p != '\0' && *p != ' ') ++p;  // the key word
  int count = 0;
  if (!read_count(p, count) || !block_lines_fit(file, count)) corrupt_section(file_name);
  if (count == 0) return result;

  erc_block* chunk = erc_new_loaded_blocks(pool, count);
  // The table is built in a vector so that a fatal error leaves nothing
  // behind.
  vorlo::vector<erc_block*> blocks(static_cast<std::size_t>(count), nullptr);
  for (int i = 0; i < count; ++i) {
    if (!read_text_line(file, line)) corrupt_section(file_name);
    int index = 0;
    parse_block_line(line, count, chunk[i], index, file_name);
    if (blocks[index] != nullptr) corrupt_section(file_name);
    blocks[index] = &chunk[i];
  }
  result.count = count;
  result.blocks = static_cast<erc_block**>(mem_alloc(sizeof(erc_block*) * count));
  std::copy(blocks.begin(), blocks.end(), result.blocks);
  return result;
}

}  // namespace vorlo
