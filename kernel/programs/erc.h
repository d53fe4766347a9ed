// Ephemeral random constants: each constant is stored once in a reference
// counted block of a pool (the run's is in its program_storage), and trees refer to it from the
// cell after the terminal's node. Unreferenced blocks stay valid until the sweep at the end of the
// generation returns them to the free list. The checkpoint's constant section numbers the used
// list; the two tables below carry those numbers between blocks and trees.
#pragma once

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

// The counters stay valid after erc_pool_free, for the statistics.
void erc_pool_init(erc_pool& pool);
void erc_pool_free(erc_pool& pool);
// A new block for the ERC terminal `terminal`, refcount 0, on the used list.
erc_block* erc_new(erc_pool& pool, const function_def* terminal);
// Adds `delta` to the count of every block the tree's cells refer to. The
// walk changes nothing in a layout that does not hold constants
// (program_layout::holds_constants), where callers on hot paths skip it.
void erc_ref_tree(const tree_cell* cells, int delta);
// Returns every block with refcount 0 from the used list to the free list.
void erc_collect(erc_pool& pool);

// `count` new blocks at the head of the used list, in array order, for the
// constants a checkpoint holds; their fields are the checkpoint reader's to
// fill. Returns the first.
erc_block* erc_new_loaded_blocks(erc_pool& pool, int count);

// The numbers of the constants in a checkpoint or a tree text, looked up two
// ways. Block to index: (block, index) pairs sorted by block address, for
// erc_index_of while trees are written.
struct erc_index_entry {
  const erc_block* block;
  int index;
};
struct erc_indexes_by_block {
  erc_index_entry* entries = nullptr;  // owned
  int count = 0;
};
// Orders the entries by block, as erc_index_of's search needs.
void erc_sort_indexes(erc_indexes_by_block& table);
int erc_index_of(const erc_indexes_by_block& table, const erc_block* block);
void erc_free_indexes(erc_indexes_by_block& table);

// Index to block: the constants read back, blocks[i] being number i, for
// the name:index references of the trees read.
struct erc_blocks_by_index {
  erc_block** blocks = nullptr;  // count entries, owned
  int count = 0;
};
void erc_free_blocks_by_index(erc_blocks_by_index& table);

}  // namespace vorlo
