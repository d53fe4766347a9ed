// Tree storage: the cell encoding of a flat prefix-order tree, the
// generation spaces in which new trees are assembled, and the tree record
// that owns an exactly sized copy of the cells together with the figures of
// the tree that breeding and the statistics ask for on every generation.
//
// A node cell refers to its function_def; a lazy node's arguments are each
// preceded by a skip cell holding the argument's cell count; an ERC terminal
// is followed by a reference to its constant block.
#pragma once

#include <cstdint>

#include "kernel/programs/function_sets.h"

namespace vorlo {

union tree_cell {
  const function_def* node;
  std::intptr_t skip;
  erc_block* constant;
};
static_assert(sizeof(tree_cell) == sizeof(std::intptr_t));

// The figures of a tree or subtree that its record keeps.
struct tree_figures {
  int nodes;
  int functions;  // nodes of nonzero arity
  int depth;      // 0 for a terminal
};

struct tree {
  tree_cell* cells = nullptr;  // cell_count cells, owned (shared with equal copies, read only)
  int cell_count = -1;
  int node_count = -1;
  // Kept with the cells, so that point draws and the statistics need not
  // walk the tree again: nodes of nonzero arity, and the depth (0 for a
  // terminal). -1 like the counts in a freed tree.
  int function_count = -1;
  int depth = -1;
};

struct generation_space {
  tree_cell* cells = nullptr;  // owned
  int capacity = 0;            // kept after release for the statistics
  int used = 0;
  // The highest `used` that reservations have reached since the last reset.
  // Cells at and beyond it (and beyond `used`) are still 0, so a reset clears
  // only the cells below it rather than the whole capacity.
  int reserved = 0;
};

// A run has two (program_storage.h): space 0 for whole trees, space 1 for
// the subtrees that mutation inserts.
inline constexpr int generation_space_count = 2;

void init_generation_spaces(generation_space (&spaces)[generation_space_count]);
void free_generation_spaces(generation_space (&spaces)[generation_space_count]);

// Makes room for at least one more cell in a full space.
void grow_space(generation_space& s);

// The position of a new cell, for cells filled later (skip counts). Inline:
// generation reserves every cell of every tree it builds this way.
inline int next_cell_index(generation_space& s) {
  if (s.used >= s.capacity) grow_space(s);
  const int index = s.used++;
  if (s.used > s.reserved) s.reserved = s.used;
  return index;
}
// A new cell at position `used`; the reference is valid until the next
// reservation in the same space.
inline tree_cell* next_cell(generation_space& s) {
  const int index = next_cell_index(s);
  return &s.cells[index];
}
// Stores in the skip cell reserved at `position` the number of cells
// appended after it, once the argument subtree that follows is complete.
inline void fill_skip_cell(generation_space& s, int position) {
  s.cells[position].skip = s.used - position - 1;
}
void reset_space(generation_space& s);

// Fills `result` with an exactly sized copy of the tree held in the space.
void tree_from_space(const generation_space& s, tree& result);
// The same for a caller that has already measured the tree in the space.
void tree_from_measured_space(const generation_space& s, const tree_figures& figures, tree& result);
// A tree record with an array of `cell_count` cells that the caller fills,
// and the figures given for it.
void allocate_tree(tree& result, int cell_count, const tree_figures& figures);
// The destination gets the same cells and counts (it shares the source's
// array, which neither may change); constant references are shared, their
// counts are the caller's business.
void copy_tree(tree& destination, const tree& source);
void free_tree(tree& t);

// Where the root's last argument begins: the argument's first cell and the
// numbers of functions and terminals before it (the root among the
// functions). A draw of a later node starts its walk there instead of at the
// root. Kept with a tree's cells, which every record sharing them sees;
// `cell` 0 while not known.
struct root_split {
  int cell = 0;
  int functions = 0;
  int terminals = 0;
};
root_split split_of(const tree& t);
// Records the split for the tree's cells; one beyond what the cells' header
// holds (16 bits a figure) is left unknown.
void keep_split(const tree& t, root_split split);

// Whether two trees hold the same cells (a constant cell equals only a cell
// referring to the same block).
bool same_cells(const tree& a, const tree& b);

}  // namespace vorlo
