// Initial populations of a fresh run: every tree of every individual is
// generated at random ("full", "grow", "half_and_half" over a depth range) or
// read from a file of saved trees ("load"), within the tree limits and, unless
// init.ignore_limits is present, within the individual size limit and without
// two identical individuals in one subpopulation.
#pragma once

#include <cstdio>

#include "kernel/population/population.h"

namespace vorlo {

enum init_method : int {
  init_full = 1,
  init_grow = 2,
  init_half_and_half = 3,
  init_load = 4,
};

// Reads the per-tree settings and creates multiple.subpops subpopulations of
// pop_size individuals. The exchange plan and the breeding tables are added
// afterwards by their own subsystems.
subpop_set* create_initial_populations();

// One population of pop_size individuals, filled. Each array has tree_count
// entries; files[t] is the open replacement file of tree t, or null.
population* create_population(const int* min_depths, const int* max_depths,
                              const init_method* methods, std::FILE* const* files);

// Generates the trees of every individual of p.
void fill_population(population* p, const int* min_depths, const int* max_depths,
                     const init_method* methods, std::FILE* const* files);

}  // namespace vorlo
