// The generation spaces and the tree records: a new tree is appended
// cell by cell to a reusable space and then copied into an exactly sized
// array (or, for a bred child, assembled straight into one).
//
// A tree's cells never change once its array is filled, so the records of
// equal trees (a reproduced child and its parent, the kept copy of a best
// individual) share one array: copy_tree takes a reference, free_tree gives
// one back and releases the array with the last. The count sits in a word
// before the cells, with the tree's root split (what breeding's draws know
// about the cells, found once for all the records). The count has 16 bits:
// a record beyond that many gets an array of its own. Trees are copied and
// freed only by the thread that breeds, so the word needs no atomics.
#include "kernel/programs/tree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "kernel/base/memory.h"
#include "kernel/programs/walkers.h"
#include "kernel/services/output.h"

namespace vorlo {

namespace {

constexpr int space_growth = 100;

void set_figures(tree& t, const tree_figures& figures) {
  t.node_count = figures.nodes;
  t.function_count = figures.functions;
  t.depth = figures.depth;
}

// The word before a tree's cells: the number of records that share them,
// and the root split, 0 while not known.
struct cells_header {
  std::uint16_t sharing;
  std::uint16_t split_cell;
  std::uint16_t split_functions;
  std::uint16_t split_terminals;
};
constexpr int header_most = 0xffff;
static_assert(sizeof(cells_header) == sizeof(tree_cell));

cells_header& header_of(const tree_cell* cells) {
  return *reinterpret_cast<cells_header*>(const_cast<tree_cell*>(cells) - 1);
}

tree_cell* new_cells(int count) {
  if (count <= 0) return nullptr;
  auto* block = static_cast<tree_cell*>(mem_alloc(sizeof(tree_cell) * (count + 1)));
  ::new (static_cast<void*>(block)) cells_header{1, 0, 0, 0};
  return block + 1;
}

tree_cell* copy_cells(const tree_cell* source, int count) {
  tree_cell* cells = new_cells(count);
  if (cells != nullptr) std::memcpy(cells, source, sizeof(tree_cell) * count);
  return cells;
}

// A copy for a record beyond the most that share one array: its own array,
// with the split the source's cells know. Out of line, so that sharing stays
// a short call.
[[gnu::noinline]] void copy_into_own_cells(tree& destination, const tree& source) {
  const cells_header& h = header_of(source.cells);
  destination.cells = copy_cells(source.cells, source.cell_count);
  header_of(destination.cells) =
      cells_header{1, h.split_cell, h.split_functions, h.split_terminals};
}

}  // namespace

void init_generation_spaces(generation_space (&spaces)[generation_space_count]) {
  write_text(out_sys, 30, "    generation spaces.\n");
  for (generation_space& s : spaces) {
    s.capacity = space_growth;
    s.cells = static_cast<tree_cell*>(mem_alloc(sizeof(tree_cell) * s.capacity));
    std::memset(static_cast<void*>(s.cells), 0, sizeof(tree_cell) * s.capacity);
    s.used = 0;
    s.reserved = 0;
  }
}

void free_generation_spaces(generation_space (&spaces)[generation_space_count]) {
  for (generation_space& s : spaces) {
    mem_free(s.cells);
    s.cells = nullptr;
    s.used = 0;
    s.reserved = 0;
  }
}

void grow_space(generation_space& s) {
  while (s.used >= s.capacity) {
    const int old_capacity = s.capacity;
    s.capacity += space_growth;
    s.cells = static_cast<tree_cell*>(mem_realloc(s.cells, sizeof(tree_cell) * s.capacity));
    std::memset(static_cast<void*>(s.cells + old_capacity), 0,
                sizeof(tree_cell) * (s.capacity - old_capacity));
  }
}

void reset_space(generation_space& s) {
  const int written = std::min(std::max(s.used, s.reserved), s.capacity);
  if (s.cells != nullptr) std::memset(static_cast<void*>(s.cells), 0, sizeof(tree_cell) * written);
  s.used = 0;
  s.reserved = 0;
}

void tree_from_space(const generation_space& s, tree& result) {
  const tree_figures figures =
      s.used > 0 ? measure_subtree(s.cells).figures : tree_figures{0, 0, 0};
  tree_from_measured_space(s, figures, result);
}

void tree_from_measured_space(const generation_space& s, const tree_figures& figures,
                              tree& result) {
  result.cells = copy_cells(s.cells, s.used);
  result.cell_count = s.used;
  set_figures(result, figures);
}

void allocate_tree(tree& result, int cell_count, const tree_figures& figures) {
  result.cells = new_cells(cell_count);
  result.cell_count = cell_count;
  set_figures(result, figures);
}

void copy_tree(tree& destination, const tree& source) {
  destination = source;
  if (source.cells == nullptr) return;
  cells_header& h = header_of(source.cells);
  if (h.sharing < header_most)
    ++h.sharing;
  else
    copy_into_own_cells(destination, source);
}

void free_tree(tree& t) {
  if (t.cells != nullptr && --header_of(t.cells).sharing == 0) mem_free(t.cells - 1);
  t = tree{};
}

root_split split_of(const tree& t) {
  if (t.cells == nullptr) return {};
  const cells_header& h = header_of(t.cells);
  return {h.split_cell, h.split_functions, h.split_terminals};
}

void keep_split(const tree& t, root_split split) {
  if (t.cells == nullptr) return;
  const auto in_range = [](int figure) { return figure >= 0 && figure <= header_most; };
  const bool fits = split.cell > 0 && in_range(split.cell) && in_range(split.functions) &&
                    in_range(split.terminals);
  cells_header& h = header_of(t.cells);
  h.split_cell = static_cast<std::uint16_t>(fits ? split.cell : 0);
  h.split_functions = static_cast<std::uint16_t>(fits ? split.functions : 0);
  h.split_terminals = static_cast<std::uint16_t>(fits ? split.terminals : 0);
}

bool same_cells(const tree& a, const tree& b) {
  if (a.cell_count != b.cell_count) return false;
  if (a.cell_count <= 0) return true;
  return std::memcmp(a.cells, b.cells, sizeof(tree_cell) * a.cell_count) == 0;
}

}  // namespace vorlo
