// Creating, copying, measuring and freeing individuals and populations.
#include "kernel/population/population.h"

#include <algorithm>
#include <new>

#include "kernel/base/memory.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/tree.h"
#include "kernel/programs/walkers.h"

namespace vorlo {

namespace {

// Hands out raw memory for n elements and runs no constructor, so callers construct or assign each
// element before reading it. A negative n counts as 0.
template <class T>
T* allocate_array(int n) {
  return static_cast<T*>(mem_alloc(sizeof(T) * static_cast<std::size_t>(std::max(n, 0))));
}

}  // namespace

// The tree records of all the individuals are one block, tree_count records
// each, so a population takes two allocations however large it is.
population* allocate_population(const program_layout& layout, int n) {
  auto* p = mem_new<population>();
  p->size = n;
  p->layout = &layout;
  p->individuals = allocate_array<individual>(n);
  tree* trees = allocate_array<tree>(n * layout.tree_count);
  // The null cells set here are what release_trees tests to tell an unfilled slot from a stored
  // tree.
  for (int i = 0; i < n * layout.tree_count; ++i) ::new (&trees[i]) tree{};
  for (int i = 0; i < n; ++i) {
    individual* ind = ::new (&p->individuals[i]) individual{};
    // Slices lie end to end: with 3 trees per individual, individual 2 starts at record 6.
    ind->trees = trees + i * layout.tree_count;
  }
  return p;
}

void free_population(population* p) {
  if (p == nullptr) return;
  for (int i = 0; i < p->size; ++i) release_trees(*p->layout, p->individuals[i]);
  // Individual 0's slice starts where the block starts, so its pointer frees the records of all
  // individuals. This has to follow the loop, which still reads those records, and an empty
  // population has no individual 0 to ask.
  if (p->size > 0) mem_free(p->individuals[0].trees);
  mem_free(p->individuals);
  mem_delete(p);
}

subpop_set* allocate_subpop_set(int subpop_count) {
  auto* set = mem_new<subpop_set>();
  set->subpop_count = subpop_count;
  set->populations = allocate_array<population*>(subpop_count);
  // Null slots let free_subpop_set run on a set that is only partly filled.
  for (int i = 0; i < subpop_count; ++i) set->populations[i] = nullptr;
  return set;
}

void free_subpop_set(subpop_set* set) {
  if (set == nullptr) return;
  for (int i = 0; i < set->subpop_count; ++i) free_population(set->populations[i]);
  mem_free(set->populations);
  mem_delete(set);
}

int individual_size(const program_layout& layout, const individual& ind) {
  int nodes = 0;
  // Adds up the stored counts without walking cells, so code that changes a tree must keep its
  // node_count current.
  for (int t = 0; t < layout.tree_count; ++t) nodes += ind.trees[t].node_count;
  return nodes;
}

int individual_depth(const program_layout& layout, const individual& ind) {
  int depth = 0;
  for (int t = 0; t < layout.tree_count; ++t) depth = std::max(depth, ind.trees[t].depth);
  return depth;
}

// Constant cells follow ERC terminals only, so in a layout without one no
// tree holds a constant and the walks would change nothing.
void reference_constants(const program_layout& layout, const individual& ind, int delta) {
  if (!layout.holds_constants) return;
  for (int t = 0; t < layout.tree_count; ++t) erc_ref_tree(ind.trees[t].cells, delta);
}

void release_trees(const program_layout& layout, individual& ind) {
  for (int t = 0; t < layout.tree_count; ++t) {
    if (ind.trees[t].cells == nullptr) continue;  // a slot breeding never filled
    // The walk finds the constants through the cells, so the references must go before the cells
    // are freed.
    if (layout.holds_constants) erc_ref_tree(ind.trees[t].cells, -1);
    free_tree(ind.trees[t]);
  }
}

void duplicate_individual(const program_layout& layout, individual& destination,
                          const individual& source, int except_tree) {
  // The default except_tree of -1 matches no index, so every tree is copied.
  for (int t = 0; t < layout.tree_count; ++t)
    if (t != except_tree) copy_tree(destination.trees[t], source.trees[t]);
  destination.raw_fitness = source.raw_fitness;
  destination.standardized_fitness = source.standardized_fitness;
  destination.adjusted_fitness = source.adjusted_fitness;
  destination.hits = source.hits;
  // Taken from the source even when a tree is left out; a caller that fills that slot with a
  // different tree must set this itself.
  destination.needs_evaluation = source.needs_evaluation;
  destination.flags = source.flags;
}

}  // namespace vorlo
