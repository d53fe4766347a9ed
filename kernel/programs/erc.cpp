// The pool of ephemeral random constants: blocks come from chunks (1000 at
// first, 500 whenever the free list runs dry), are handed out onto the used
// list, counted by the trees that hold them, and swept back onto the free
// list once per generation.
#include "kernel/programs/erc.h"

#include <algorithm>
#include <functional>

#include "kernel/base/memory.h"
#include "kernel/programs/cell_walk.h"
#include "kernel/services/output.h"

namespace vorlo {
namespace {

constexpr int first_chunk_blocks = 1000;
constexpr int later_chunk_blocks = 500;
// The chunk table grows by this many pointers: the first chunk makes room for 10, the eleventh for
// 20.
constexpr int chunk_table_step = 10;

// A header lives outside the chunks and only carries the link to a list's first block, so adding
// or removing at the front needs no special case for an empty list.
erc_block* new_header() {
  auto* header = static_cast<erc_block*>(mem_alloc(sizeof(erc_block)));
  *header = erc_block{1, nullptr, 0, nullptr};
  return header;
}

// Adds a chunk of n blocks linked in array order, the last one to `tail`;
// returns its first block.
erc_block* add_chunk(erc_pool& pool, int n, erc_block* tail) {
  if (pool.chunk_count == pool.chunk_capacity) {
    pool.chunk_capacity += chunk_table_step;
    // Only the table of pointers may move here. The blocks stay where they are, so pointers held
    // in tree cells remain valid.
    pool.chunks = static_cast<erc_block**>(
        mem_realloc(pool.chunks, sizeof(erc_block*) * pool.chunk_capacity));
  }
  auto* chunk = static_cast<erc_block*>(mem_alloc(sizeof(erc_block) * n));
  // With n = 3 the links run 0 to 1 to 2 to `tail`, and every refcount starts at 0.
  for (int i = 0; i < n; ++i) chunk[i] = erc_block{0, i + 1 < n ? &chunk[i + 1] : tail, 0, nullptr};
  pool.chunks[pool.chunk_count++] = chunk;
  // Only the total is counted here; the caller updates free_count or in_use, depending on which
  // list receives the chunk.
  pool.allocated += n;
  return chunk;
}

void grow_free_list(erc_pool& pool) {
  pool.free_header->link = add_chunk(pool, later_chunk_blocks, pool.free_header->link);
  pool.free_count += later_chunk_blocks;
}

// Handles one node and, through step_node, its arguments recursively, leaving the cursor just past
// the subtree. The constant is read from cursor[1] before step_node moves the cursor.
void ref_step(const tree_cell*& cursor, int delta) {
  const function_def& f = *cursor->node;
  if (has_constant_cell(f)) {
    erc_block* constant = cursor[1].constant;
    if (constant == nullptr) fatal_error("aarg: this can't happen.");
    constant->refcount += delta;
  }
  step_node(cursor, [delta](const tree_cell*& argument) {
    ref_step(argument, delta);
    // Returning true would end the walk early and leave the constants of later arguments
    // uncounted.
    return false;
  });
}

}  // namespace

void erc_pool_init(erc_pool& pool) {
  write_text(out_sys, 30, "    ephemeral random constants.\n");
  // Overwrites all fields without freeing anything, so a pool already in use must go through
  // erc_pool_free first.
  pool = erc_pool{};
  pool.used_header = new_header();
  pool.free_header = new_header();
  pool.free_header->link = add_chunk(pool, first_chunk_blocks, nullptr);
  pool.free_count = first_chunk_blocks;
}

void erc_pool_free(erc_pool& pool) {
  // A null used_header marks a pool that was never set up or is already freed, which makes a
  // repeated call harmless.
  if (pool.used_header == nullptr) return;
  // The last sweep brings the counters up to date: in_use then shows the blocks that are still
  // referenced.
  erc_collect(pool);
  for (int i = 0; i < pool.chunk_count; ++i) mem_free(pool.chunks[i]);
  mem_free(pool.chunks);
  mem_free(pool.used_header);
  mem_free(pool.free_header);
  pool.chunks = nullptr;
  pool.used_header = pool.free_header = nullptr;
}

// The block comes back with refcount 0, so a tree must take a reference before the next
// erc_collect, or the block returns to the free list.
erc_block* erc_new(erc_pool& pool, const function_def* terminal) {
  while (pool.free_count <= 0) grow_free_list(pool);
  erc_block* block = pool.free_header->link;
  pool.free_header->link = block->link;
  --pool.free_count;
  // A recycled block still holds its previous value.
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

void erc_ref_tree(const tree_cell* cells, int delta) {
  if (cells != nullptr) ref_step(cells, delta);
}

void erc_collect(erc_pool& pool) {
  // `previous` trails the block under test so that it can be unlinked. After a removal it stays
  // put, because its link already names the next candidate. With used blocks A, B, C and counts 0,
  // 2, 0, B stays and the free list begins C, A.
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

// Bypasses the free list, so free_count does not change. The blocks start with refcount 0 and need
// their references before the next sweep.
erc_block* erc_new_loaded_blocks(erc_pool& pool, int count) {
  erc_block* chunk = add_chunk(pool, count, pool.used_header->link);
  pool.used_header->link = chunk;
  pool.in_use += count;
  pool.handed_out += count;
  return chunk;
}

// The order of addresses only serves the lookup: each block appears once, and
// the numbers written to the file do not depend on it.
void erc_sort_indexes(erc_indexes_by_block& table) {
  std::sort(table.entries, table.entries + table.count,
            [](const erc_index_entry& a, const erc_index_entry& b) {
              // std::less orders pointers from different chunks consistently, which plain < does
              // not promise; erc_index_of must search with the same order.
              return std::less<const erc_block*>()(a.block, b.block);
            });
}

int erc_index_of(const erc_indexes_by_block& table, const erc_block* block) {
  int lo = 0;
  int hi = table.count;
  const std::less<const erc_block*> below;
  // A block that is present lies in [lo, hi). With 4 entries and the block at 2, mid 2 sets lo to
  // 2, mid 3 sets hi to 3, and the loop ends on entry 2.
  while (lo < hi - 1) {
    const int mid = (lo + hi) / 2;
    if (below(block, table.entries[mid].block))
      hi = mid;
    else
      lo = mid;
  }
  // The search ends on some entry even when the block is absent, so the match is checked. The
  // count is tested first because an empty table has no entry 0.
  if (table.count == 0 || table.entries[lo].block != block)
    fatal_error("a tree refers to a constant that is not in the constant pool.");
  return table.entries[lo].index;
}

void erc_free_indexes(erc_indexes_by_block& table) {
  mem_free(table.entries);
  table.entries = nullptr;
  table.count = 0;
}

// Frees only the array of pointers; the blocks themselves belong to the pool's chunks.
void erc_free_blocks_by_index(erc_blocks_by_index& table) {
  mem_free(table.blocks);
  table.blocks = nullptr;
  table.count = 0;
}

}  // namespace vorlo
