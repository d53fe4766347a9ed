// Populations of individuals (kernel/programs/individual.h) and the run's set
// of subpopulations.
//
// A population is a fixed-size array of individuals; breeding replaces every
// population by a freshly allocated one each generation. The subpop_set holds
// the subpopulations only: the exchange plan and the breeding tables that
// work on them belong to the run.
//
// Ephemeral constants: every tree stored in a population holds one reference
// on each constant block its cells name. Whoever stores trees into a
// population adds those references; free_population removes them.
#pragma once

#include "kernel/programs/individual.h"

namespace vorlo {

struct program_layout;

struct population {
  individual* individuals = nullptr;  // size entries, owned
  int size = 0;
  int next = 0;  // slots filled so far while breeding fills the population
  // The layout its individuals' trees follow (the run's), which frees them.
  const program_layout* layout = nullptr;
};

struct subpop_set {
  int subpop_count = 0;
  population** populations = nullptr;  // subpop_count entries, owned
};

// A new population of n individuals of `layout`, next 0. Each individual
// has a trees array of the layout's tree_count records whose contents are
// not yet set (cells null, counts -1), needs_evaluation 1 and flags 0. The
// arrays are slices of one block that free_population releases: individuals
// stay in their population. The layout must outlive the population.
population* allocate_population(const program_layout& layout, int n);

// Releases the constant references of every tree, the trees, the arrays and
// the record. Accepts null.
void free_population(population* p);

// A new set of subpop_count subpopulation slots, all null.
subpop_set* allocate_subpop_set(int subpop_count);

// free_population on every subpopulation, then the populations array and the
// record. Accepts null.
void free_subpop_set(subpop_set* set);

// What follows works on an individual with one tree for each tree of
// `layout`.

// Sum of node_count over the individual's trees.
int individual_size(const program_layout& layout, const individual& ind);

// Greatest depth among the individual's trees (kept in their records).
int individual_depth(const program_layout& layout, const individual& ind);

// Adds `delta` to the reference count of every constant the individual's
// trees refer to.
void reference_constants(const program_layout& layout, const individual& ind, int delta);

// Gives back the individual's trees with their constant references (the
// array of tree records belongs to whoever made it). Tree slots that were
// never filled are skipped.
void release_trees(const program_layout& layout, individual& ind);

// Copies every tree and the fitness fields, needs_evaluation and flags.
// Adds no constant references. The destination's trees are overwritten, not
// freed: it must hold no trees of its own. Tree `except_tree`, when given,
// is left for the caller to fill.
void duplicate_individual(const program_layout& layout, individual& destination,
                          const individual& source, int except_tree = -1);

}  // namespace vorlo
