// Initial populations of a fresh run: every tree of every individual is
// generated at random ("full", "grow", "half_and_half" over a depth range) or
// read from a file of saved trees ("load"), within the tree limits and, unless
// init.ignore_limits is present, within the individual size limit and without
// two identical individuals in one subpopulation.
#pragma once

#include <cstdio>

#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/generate.h"
#include "kernel/programs/program_storage.h"

namespace vorlo {

// The generation methods, and "load".
enum init_method : int {
  init_full = generate_by_full,
  init_grow = generate_by_grow,
  init_half_and_half = generate_half_and_half,
  init_load,
};

// Reads the per-tree settings and creates multiple.subpops subpopulations of
// pop_size individuals with the trees of `layout`, generated (or read) in
// `storage`'s space 0 with its constants. The exchange plan and the breeding
// tables that work on them are the run's, built afterwards by their own
// subsystems.
subpop_set* create_initial_populations(const program_layout& layout, program_storage& storage);

// How tree t of every individual is made: its depth range, its method and,
// for "load", the open replacement file with its name (for messages).
struct tree_init {
  int min_depth = 0;
  int max_depth = 0;
  init_method method = init_half_and_half;
  std::FILE* file = nullptr;
  const char* file_name = nullptr;
};

// One population of pop_size individuals, filled. `plan` has an entry for
// each tree of `layout`.
population* create_population(const program_layout& layout, program_storage& storage,
                              const tree_init* plan);

// Generates the trees of every individual of p.
void fill_population(const program_layout& layout, program_storage& storage, population* p,
                     const tree_init* plan);

}  // namespace vorlo
