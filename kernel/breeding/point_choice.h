// The draws and checks that crossover and mutation share: choosing a tree by
// cumulative weights, choosing a point in a tree by the internal/external
// weights, the tree and individual size and depth limits, and the retry rule
// of "keep_trying"/"num_times".
#pragma once

#include "kernel/breeding/operator_options.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/tree.h"
#include "kernel/programs/walkers.h"

namespace vorlo {

struct individual;
struct population;

// With keep_trying on and num_times 0, retrying stops after this many
// attempts; the children that still fail are then plain copies.
inline constexpr int unlimited_attempts_cap = 10000;

// Whether another attempt follows a failed check after `attempts` attempts.
bool may_retry(const point_options& options, int attempts);

// The first index whose cumulative value is greater than x; the scan stops at
// the last index.
int first_above(const double* cumulative, int count, double x);

// One tree in which points are drawn, and the skip cells that hold the
// point drawn last.
struct point_tree {
  const tree* record;
  // Every node equally likely (a tree of one node, or no point weights), rather
  // than functions and terminals by their weights.
  bool uniform_over_nodes;
  node_path path;
};

void make_point_tree(point_tree& result, const tree& t, const point_options& options);

// Draws one point: any node, or a function node with weight `internal` and a
// terminal node with weight `external`.
// `depth` receives the point's depth in the tree (root 0).
const tree_cell* draw_point(point_tree& t, const point_options& options, int& depth);

// A child's tree as its parent's with the subtree at `point` (drawn last in
// `parent_tree`, at depth `point_depth`) replaced by the one at
// `replacement`; `removed` and `inserted` measure the two subtrees.
struct subtree_change {
  const point_tree* parent_tree;
  const tree_cell* point;
  int point_depth;
  measured_subtree removed;
  const tree_cell* replacement;
  measured_subtree inserted;

  int nodes() const {
    return parent_tree->record->node_count - removed.figures.nodes + inserted.figures.nodes;
  }
  int depth() const { return point_depth + inserted.figures.depth; }
};

// Whether a changed tree `tree_number` of `size` nodes breaks its node limit
// or, when that holds, its depth limit; `new_depth()` (the depth of the point
// plus the depth of the inserted subtree) is measured only when needed.
template <class Depth>
bool breaks_tree_limits(int tree_number, int size, Depth new_depth) {
  const tree_spec& info = active_layout->trees[tree_number];
  if (info.max_nodes >= 0 && size > info.max_nodes) return true;
  return info.max_depth >= 0 && new_depth() > info.max_depth;
}

// Whether an individual whose tree `tree_number` gets `size` nodes, its other
// trees unchanged, breaks the individual's total node limit.
bool breaks_individual_limit(const individual& parent, int tree_number, int size);

// Writes the child of `parent` at new_pop->next and advances next. Without a
// change (a rejected one) the child is a plain copy of the parent; otherwise
// its tree `tree_number` is the changed tree, and it needs evaluation. A
// point outside the parent's tree ends the run with `botched_message`.
void write_child(population* new_pop, const individual& parent, int tree_number,
                 const subtree_change* change, const char* botched_message);

}  // namespace vorlo
