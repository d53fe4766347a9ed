// The draws and checks that crossover and mutation share: choosing a tree by
// cumulative weights, choosing a point in a tree by the internal/external
// weights, the tree and individual size and depth limits, and the retry rule
// of "keep_trying"/"num_times".
#pragma once

#include "kernel/breeding/operator_options.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/program_storage.h"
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
  // The layout of the operator that draws in it, whose limits the changed
  // tree must keep, and the tree's number in its individual.
  const program_layout* layout;
  int number;
  const tree* record;
  // Every node equally likely (a tree of one node, or no point weights), rather
  // than functions and terminals by their weights.
  bool uniform_over_nodes;
  node_path path;
};

// Tree `tree_number` of `parent`, an individual of `layout`.
void make_point_tree(point_tree& result, const program_layout& layout, const individual& parent,
                     int tree_number, const point_options& options);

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

// Whether the changed tree breaks its node limit or, when that holds, its
// depth limit; its depth (the depth of the point plus the depth of the
// inserted subtree) is measured only when needed.
inline bool breaks_tree_limits(const subtree_change& change) {
  const point_tree& changed = *change.parent_tree;
  const tree_spec& info = changed.layout->trees[changed.number];
  if (info.max_nodes >= 0 && change.nodes() > info.max_nodes) return true;
  return info.max_depth >= 0 && change.depth() > info.max_depth;
}

// Whether the individual `parent` with the changed tree, its other trees
// unchanged, breaks the individual's total node limit.
bool breaks_individual_limit(const individual& parent, const subtree_change& change);

// Writes the child of `parent` at new_pop->next and advances next. Without a
// change (a rejected one) the child is a plain copy of the parent; otherwise
// its tree `changed` (one of the parent's) is the changed tree, and it needs
// evaluation. A point outside that tree ends the run with `botched_message`.
// A changed tree that has to be copied is assembled in `space`.
void write_child(generation_space& space, population* new_pop, const individual& parent,
                 const point_tree& changed, const subtree_change* change,
                 const char* botched_message);

}  // namespace vorlo
