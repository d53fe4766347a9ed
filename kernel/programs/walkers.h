// Tree walkers: the traversals of the flat prefix-order cell arrays. Each is a
// single pass without allocation (a point draw below more than 64 functions
// takes one block for its stack); positions are cell references compared by
// identity.
#pragma once

#include "kernel/programs/tree.h"

namespace vorlo {

int count_nodes(const tree_cell* first);
int count_functions(const tree_cell* first);  // nodes of nonzero arity
int count_terminals(const tree_cell* first);  // nodes of arity 0
int tree_depth(const tree_cell* first);       // 0 for a terminal
// The smaller of the tree's depth and `cap` (at least 1): the walk ends at
// the first node it meets at depth `cap`.
int tree_depth_up_to(const tree_cell* first, int cap);

// Nodes, functions and depth of the subtree at `first` in one walk, and the
// cell after it.
struct measured_subtree {
  tree_figures figures;
  const tree_cell* end;
};
measured_subtree measure_subtree(const tree_cell* first);

// Depth of the node cell `node` in the tree at `first` (root 0), or -1 when
// it is not a node cell of that tree.
int node_depth(const tree_cell* first, const tree_cell* node);

// The skip cells that hold a node: for each lazy ancestor, the position
// (from the tree's first cell) of the skip cell before the argument that the
// node lies in. A subtree replaced at the node changes exactly these counts.
// `complete` is false when the node has more lazy ancestors than are kept.
struct node_path {
  static constexpr int capacity = 64;
  int skip_cells[capacity];
  int count = 0;
  bool complete = true;
};

// Position of node number n in prefix order from 0, or null. When `depth` is
// given it receives the node's depth as node_depth gives it, and when `path`
// is given it receives the node's skip cells (the walk down to the node
// passes through its ancestors, so both come at no extra walk).
const tree_cell* nth_node(const tree_cell* first, int n, int* depth = nullptr,
                          node_path* path = nullptr);
const tree_cell* nth_function(const tree_cell* first, int n, int* depth = nullptr,
                              node_path* path = nullptr);
const tree_cell* nth_terminal(const tree_cell* first, int n, int* depth = nullptr,
                              node_path* path = nullptr);

// The root split of the tree at `first` (tree.h); {0, 0, 0} for a terminal.
root_split find_root_split(const tree_cell* first);
// The draws for a tree whose root split is `split` (found by
// find_root_split): a node in the root's last argument is found by a walk
// that starts there.
const tree_cell* nth_node(const tree_cell* first, int n, root_split split, int* depth,
                          node_path* path);
const tree_cell* nth_function(const tree_cell* first, int n, root_split split, int* depth,
                              node_path* path);
const tree_cell* nth_terminal(const tree_cell* first, int n, root_split split, int* depth,
                              node_path* path);

// The position just past the subtree that starts at `cursor`.
const tree_cell* skip_subtree(const tree_cell* cursor);

// Assembles in `space` (reset first) a copy of the tree at `source` in which
// the subtree at positions[i] is replaced by the subtree at replacements[i]
// (first listed match wins; nothing inside a replacement is replaced). Skip
// cells are recomputed. *replaced receives the number of replacements made.
void copy_with_replacement(generation_space& space, const tree_cell* source,
                           const tree_cell* const* positions, const tree_cell* const* replacements,
                           int count, int* replaced);

}  // namespace vorlo
