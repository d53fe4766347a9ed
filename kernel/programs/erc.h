// Ephemeral random constants: each constant is stored once in a reference
// counted block of the run's pool, and trees refer to it from the cell after
// the terminal's node. Unreferenced blocks stay valid until the sweep at the
// end of the generation returns them to the free list. The pool also numbers
// its blocks for the checkpoint's constant section.
#pragma once

#include <cstdio>

#include "kernel/programs/function_sets.h"

namespace vorlo {

struct erc_block {
  int refcount;
  erc_block* link;  // next on the used or the free list
  gp_value erc_value;
  const function_def* function;  // the terminal that made it
};

struct erc_pool {
  erc_block* used_header = nullptr;  // list header, not a constant
  erc_block* free_header = nullptr;
  erc_block** chunks = nullptr;  // chunk table, owned
  int chunk_capacity = 0;
  int allocated = 0;
  int free_count = 0;
  int in_use = 0;
  int handed_out = 0;
  int collected = 0;
  int chunk_count = 0;
};

// Read access to the run's pool (counters stay valid after erc_pool_free).
const erc_pool& current_erc_pool();

void erc_pool_init();
void erc_pool_free();
// A new block for the ERC terminal `terminal`, refcount 0, on the used list.
erc_block* erc_new(const function_def* terminal);
// Adds `delta` to the count of every block the tree's cells refer to.
void erc_ref_tree(const tree_cell* cells, int delta);
// Returns every block with refcount 0 from the used list to the free list.
void erc_collect();

struct erc_counts {
  int handed_out;
  int collected;
  int chunk_count;
  int allocated;
};
erc_counts erc_pool_counts();

// Writing a checkpoint: (index, block) pairs sorted by block address.
struct erc_index_entry {
  const erc_block* block;
  int index;
};
struct erc_index_table {
  erc_index_entry* entries = nullptr;  // owned
  int count = 0;
};
// Writes "erc-count: %d\n" and one line per used block; returns the table.
erc_index_table erc_write_section(std::FILE* file);
// Orders the entries by block, as erc_index_of's search needs.
void erc_sort_index_table(erc_index_table& table);
int erc_index_of(const erc_index_table& table, const erc_block* block);
void erc_free_index_table(erc_index_table& table);

// Reading a checkpoint: the loaded blocks by index.
struct erc_blocks {
  erc_block** blocks = nullptr;  // count entries, owned
  int count = 0;
};
// Reads the section written by erc_write_section into a new chunk of the
// pool. A malformed section is a fatal error naming `file_name`.
erc_blocks erc_read_section(std::FILE* file, const char* file_name);
void erc_free_blocks(erc_blocks& blocks);

}  // namespace vorlo
