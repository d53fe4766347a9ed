// The pool of ephemeral random constants: blocks come from chunks (1000 at
// first, 500 whenever the free list runs dry), are handed out onto the used
// list, counted by the trees that hold them, and swept back onto the free
// list once per generation. The checkpoint section numbers the used list.
#include "kernel/programs/erc.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "kernel/programs/cell_walk.h"
#include "kernel/run/memory.h"
#include "kernel/services/output.h"

namespace vorlo {
namespace {

constexpr int first_chunk_blocks = 1000;
constexpr int later_chunk_blocks = 500;
constexpr int chunk_table_step = 10;

erc_pool pool;

erc_block* new_header() {
  auto* header = static_cast<erc_block*>(mem_alloc(sizeof(erc_block)));
  *header = erc_block{1, nullptr, 0, nullptr};
  return header;
}

// Adds a chunk of n blocks linked in array order, the last one to `tail`;
// returns its first block.
erc_block* add_chunk(int n, erc_block* tail) {
  if (pool.chunk_count == pool.chunk_capacity) {
    pool.chunk_capacity += chunk_table_step;
    pool.chunks = static_cast<erc_block**>(
        mem_realloc(pool.chunks, sizeof(erc_block*) * pool.chunk_capacity));
  }
  auto* chunk = static_cast<erc_block*>(mem_alloc(sizeof(erc_block) * n));
  for (int i = 0; i < n; ++i) chunk[i] = erc_block{0, i + 1 < n ? &chunk[i + 1] : tail, 0, nullptr};
  pool.chunks[pool.chunk_count++] = chunk;
  pool.allocated += n;
  return chunk;
}

void grow_free_list() {
  pool.free_header->link = add_chunk(later_chunk_blocks, pool.free_header->link);
  pool.free_count += later_chunk_blocks;
}

void ref_step(const tree_cell*& cursor, int delta) {
  const function_def& f = *cursor->node;
  if (has_constant_cell(f)) {
    erc_block* constant = cursor[1].constant;
    if (constant == nullptr) signal_error(msg_fatal, "aarg: this can't happen.");
    constant->refcount += delta;
  }
  step_node(cursor, [delta](const tree_cell*& argument) {
    ref_step(argument, delta);
    return false;
  });
}

// Reads one line of any length; false at the end of the file.
bool read_line(std::FILE* file, vorlo::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(file)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  return c != EOF || !line.empty();
}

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

bool read_int(const char*& p, int& value) {
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  if (end == p || v < 0 || v > 0x7fffffff) return false;
  value = static_cast<int>(v);
  p = end;
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool read_value_hex(const char*& p, gp_value& value) {
  unsigned char bytes[sizeof(gp_value)];
  for (unsigned char& byte : bytes) {
    const int high = hex_digit(p[0]);
    const int low = high < 0 ? -1 : hex_digit(p[1]);
    if (low < 0) return false;
    byte = static_cast<unsigned char>(high * 16 + low);
    p += 2;
  }
  std::memcpy(&value, bytes, sizeof value);
  return true;
}

// "%d %d " index and count, then the value as 8 hex digits; the rest of the
// line (terminal name and value text) is for people.
void parse_block_line(const vorlo::string& line, int count, erc_block& block, int& index,
                      const char* file_name) {
  const char* p = line.c_str();
  if (!read_int(p, index) || index >= count || *p++ != ' ') corrupt_section(file_name);
  if (!read_int(p, block.refcount) || *p++ != ' ') corrupt_section(file_name);
  if (!read_value_hex(p, block.erc_value) || (*p != ' ' && *p != '\0')) corrupt_section(file_name);
}

void write_people_text(std::FILE* file, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) std::fputc(*p == '\n' || *p == '\r' ? ' ' : *p, file);
}

}  // namespace

const erc_pool& current_erc_pool() { return pool; }

void erc_pool_init() {
  write_text(out_sys, 30, "    ephemeral random constants.\n");
  pool = erc_pool{};
  pool.used_header = new_header();
  pool.free_header = new_header();
  pool.free_header->link = add_chunk(first_chunk_blocks, nullptr);
  pool.free_count = first_chunk_blocks;
}

void erc_pool_free() {
  if (pool.used_header == nullptr) return;
  erc_collect();
  for (int i = 0; i < pool.chunk_count; ++i) mem_free(pool.chunks[i]);
  mem_free(pool.chunks);
  mem_free(pool.used_header);
  mem_free(pool.free_header);
  pool.chunks = nullptr;
  pool.used_header = pool.free_header = nullptr;
}

erc_block* erc_new(const function_def* terminal) {
  while (pool.free_count <= 0) grow_free_list();
  erc_block* block = pool.free_header->link;
  pool.free_header->link = block->link;
  --pool.free_count;
  block->erc_value = 0;
  if (terminal->ephem_gen != nullptr) terminal->ephem_gen(&block->erc_value);
  block->function = terminal;
  block->refcount = 0;
  block->link = pool.used_header->link;
  pool.used_header->link = block;
  ++pool.in_use;
  ++pool.handed_out;
  return block;
}

// Constant cells follow ERC terminals only, so when no built function set has
// one, no tree of the run holds a constant and the walk would change nothing.
void erc_ref_tree(const tree_cell* cells, int delta) {
  if (cells != nullptr && function_sets_hold_constants) ref_step(cells, delta);
}

void erc_collect() {
  erc_block* previous = pool.used_header;
  while (previous != nullptr && previous->link != nullptr) {
    erc_block* block = previous->link;
    if (block->refcount != 0) {
      previous = block;
      continue;
    }
    previous->link = block->link;
    block->link = pool.free_header->link;
    pool.free_header->link = block;
    ++pool.free_count;
    ++pool.collected;
    --pool.in_use;
  }
}

erc_counts erc_pool_counts() {
  return {pool.handed_out, pool.collected, pool.chunk_count, pool.allocated};
}

erc_index_table erc_write_section(std::FILE* file) {
  erc_index_table table;
  table.count = pool.in_use;
  if (table.count > 0)
    table.entries = static_cast<erc_index_entry*>(mem_alloc(sizeof(erc_index_entry) * table.count));
  std::fprintf(file, "erc-count: %d\n", pool.in_use);
  int index = 0;
  for (const erc_block* b = pool.used_header->link; b != nullptr && index < table.count;
       b = b->link, ++index) {
    std::fprintf(file, "%d %d ", index, b->refcount);
    unsigned char bytes[sizeof(gp_value)];
    std::memcpy(bytes, &b->erc_value, sizeof bytes);
    for (unsigned char byte : bytes) std::fprintf(file, "%02x", byte);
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
  erc_sort_index_table(table);
  return table;
}

// The order of addresses only serves the lookup: each block appears once, and
// the numbers written to the file do not depend on it.
void erc_sort_index_table(erc_index_table& table) {
  std::sort(table.entries, table.entries + table.count,
            [](const erc_index_entry& a, const erc_index_entry& b) {
              return std::less<const erc_block*>()(a.block, b.block);
            });
}

int erc_index_of(const erc_index_table& table, const erc_block* block) {
  int lo = 0;
  int hi = table.count;
  const std::less<const erc_block*> below;
  while (lo < hi - 1) {
    const int mid = (lo + hi) / 2;
    if (below(block, table.entries[mid].block))
      hi = mid;
    else
      lo = mid;
  }
  if (table.count == 0 || table.entries[lo].block != block)
    signal_error(msg_fatal, "a tree refers to a constant that is not in the constant pool.");
  return table.entries[lo].index;
}

void erc_free_index_table(erc_index_table& table) {
  mem_free(table.entries);
  table.entries = nullptr;
  table.count = 0;
}

erc_blocks erc_read_section(std::FILE* file, const char* file_name) {
  erc_blocks result;
  vorlo::string line;
  if (!read_line(file, line)) corrupt_section(file_name);
  const char* p = line.c_str();
  while (*p != '\0' && *p != ' ') ++p;  // the key word
  int count = 0;
  if (!read_int(p, count) || !block_lines_fit(file, count)) corrupt_section(file_name);
  if (count == 0) return result;

  erc_block* chunk = add_chunk(count, pool.used_header->link);
  pool.used_header->link = chunk;
  pool.in_use += count;
  pool.handed_out += count;
  // The table is built in a vector so that a fatal error that unwinds (fuzz
  // builds) leaves nothing behind.
  vorlo::vector<erc_block*> blocks(static_cast<std::size_t>(count), nullptr);
  for (int i = 0; i < count; ++i) {
    if (!read_line(file, line)) corrupt_section(file_name);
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

void erc_free_blocks(erc_blocks& blocks) {
  mem_free(blocks.blocks);
  blocks.blocks = nullptr;
  blocks.count = 0;
}

}  // namespace vorlo
