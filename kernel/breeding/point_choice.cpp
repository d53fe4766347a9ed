// Point choice, limits and retries of crossover and mutation.
#include "kernel/breeding/point_choice.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/walkers.h"
#include "kernel/services/output.h"
#include "kernel/services/random.h"

namespace vorlo {

bool may_retry(const point_options& options, int attempts) {
  if (!options.keep_trying) return false;
  int limit = options.num_times == 0 ? unlimited_attempts_cap : options.num_times;
  return attempts < limit;
}

int first_above(const double* cumulative, int count, double x) {
  int k = 0;
  while (k < count - 1 && !(cumulative[k] > x)) ++k;
  return k;
}

void make_point_tree(point_tree& result, const program_layout& layout, const individual& parent,
                     int tree_number, const point_options& options) {
  const double point_weight = options.internal + options.external;
  const tree& t = parent.trees[tree_number];
  result.layout = &layout;
  result.number = tree_number;
  result.record = &t;
  result.uniform_over_nodes = t.node_count == 1 || point_weight == 0.0;
}

namespace {

// The tree's root split, found at its first function draw and kept with its
// cells for every later draw and every record that shares them.
root_split root_split_of(const tree& t) {
  root_split split = split_of(t);
  if (split.cell == 0 && t.function_count > 0) {
    split = find_root_split(t.cells);
    keep_split(t, split);
  }
  return split;
}

}  // namespace

const tree_cell* draw_point(point_tree& t, const point_options& options, int& depth) {
  const tree& r = *t.record;
  if (t.uniform_over_nodes) {
    const int n = random_int(run_random, r.node_count);
    return nth_node(r.cells, n, root_split_of(r), &depth, &t.path);
  }
  double x = random_double(run_random) * (options.internal + options.external);
  if (x < options.internal) {
    const int n = random_int(run_random, r.function_count);
    return nth_function(r.cells, n, root_split_of(r), &depth, &t.path);
  }
  const int n = random_int(run_random, r.node_count - r.function_count);
  return nth_terminal(r.cells, n, root_split_of(r), &depth, &t.path);
}

bool breaks_individual_limit(const individual& parent, const subtree_change& change) {
  const program_layout& layout = *change.parent_tree->layout;
  if (layout.individual_max_nodes < 0) return false;
  int total = change.nodes();
  for (int t = 0; t < layout.tree_count; ++t)
    if (t != change.parent_tree->number) total += parent.trees[t].node_count;
  return total > layout.individual_max_nodes;
}

namespace {

// The depth of the changed tree from the figures at hand: when the removed
// subtree held no deepest path of the parent, the rest of the parent keeps
// its depth; when it did, the inserted subtree decides if it reaches as
// deep. Otherwise (-1) only a walk of the child tells.
int changed_depth(const subtree_change& c) {
  const int parent_depth = c.parent_tree->record->depth;
  const int inserted = c.depth();
  if (c.point_depth + c.removed.figures.depth < parent_depth)
    return std::max(parent_depth, inserted);
  return inserted >= parent_depth ? inserted : -1;
}

// The child's root split from its parent's without a walk: a change in the
// root's last argument leaves it, a change before it moves it by the
// difference in cells, functions and terminals; a new root leaves it unknown.
root_split split_after_change(const subtree_change& c, root_split parent, int cells_added) {
  const int point = static_cast<int>(c.point - c.parent_tree->record->cells);
  if (parent.cell == 0 || point == 0) return {};
  if (point >= parent.cell) return parent;
  const tree_figures& removed = c.removed.figures;
  const tree_figures& inserted = c.inserted.figures;
  return {parent.cell + cells_added, parent.functions - removed.functions + inserted.functions,
          parent.terminals - (removed.nodes - removed.functions) +
              (inserted.nodes - inserted.functions)};
}

// The changed tree assembled in its own array: the parent's cells before
// the point, the inserted subtree, the parent's cells after the removed one,
// and the skip counts of the point's lazy ancestors moved by the difference
// in size. These are the cells that copy_with_replacement assembles.
void assemble_changed_tree(const subtree_change& c, tree& result) {
  const tree& parent = *c.parent_tree->record;
  const int before = static_cast<int>(c.point - parent.cells);
  const int removed = static_cast<int>(c.removed.end - c.point);
  const int inserted = static_cast<int>(c.inserted.end - c.replacement);
  const int after = parent.cell_count - before - removed;
  const tree_figures figures{
      c.nodes(), parent.function_count - c.removed.figures.functions + c.inserted.figures.functions,
      changed_depth(c)};
  allocate_tree(result, before + inserted + after, figures);
  tree_cell* cells = result.cells;
  std::memcpy(static_cast<void*>(cells), parent.cells, sizeof(tree_cell) * before);
  std::memcpy(static_cast<void*>(cells + before), c.replacement, sizeof(tree_cell) * inserted);
  std::memcpy(static_cast<void*>(cells + before + inserted), c.removed.end,
              sizeof(tree_cell) * after);
  const node_path& path = c.parent_tree->path;
  for (int i = 0; i < path.count; ++i) cells[path.skip_cells[i]].skip += inserted - removed;
  keep_split(result, split_after_change(c, split_of(parent), inserted - removed));
  // The rest of the parent is no deeper than the parent, and the inserted
  // subtree stays above it: the walk can end at the parent's depth.
  if (result.depth < 0) result.depth = tree_depth_up_to(cells, parent.depth);
}

// Whether the inserted subtree is cell for cell the removed one, so that the
// changed tree is its parent's (frequent once a population has converged:
// a terminal swapped for the same terminal, or a subtree for its copy).
bool inserts_the_same_cells(const subtree_change& c) {
  const std::ptrdiff_t removed = c.removed.end - c.point;
  return removed == c.inserted.end - c.replacement &&
         std::memcmp(c.point, c.replacement, sizeof(tree_cell) * removed) == 0;
}

// The same through the generation space, for a point with more lazy
// ancestors than a path keeps.
void copy_changed_tree(generation_space& space, const subtree_change& c, tree& result,
                       const char* botched_message) {
  int replaced = 0;
  copy_with_replacement(space, c.parent_tree->record->cells, &c.point, &c.replacement, 1,
                        &replaced);
  if (replaced != 1) fatal_error("%s", botched_message);
  tree_from_space(space, result);
}

}  // namespace

void write_child(generation_space& space, population* new_pop, const individual& parent,
                 const point_tree& changed, const subtree_change* change,
                 const char* botched_message) {
  individual& child = new_pop->individuals[new_pop->next];
  const int tree_number = changed.number;
  if (change == nullptr) {
    duplicate_individual(*changed.layout, child, parent);
  } else {
    duplicate_individual(*changed.layout, child, parent, tree_number);
    const tree& source = *changed.record;
    std::less<const tree_cell*> before;
    if (before(change->point, source.cells) ||
        !before(change->point, source.cells + source.cell_count))
      fatal_error("%s", botched_message);
    if (inserts_the_same_cells(*change))
      copy_tree(child.trees[tree_number], source);
    else if (change->parent_tree->path.complete)
      assemble_changed_tree(*change, child.trees[tree_number]);
    else
      copy_changed_tree(space, *change, child.trees[tree_number], botched_message);
    child.needs_evaluation = 1;
    child.flags = 0;
  }
  new_pop->next += 1;
}

}  // namespace vorlo
