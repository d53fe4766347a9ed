// A small application for the statistics, report and loop tests: programs
// are chains of one binary function over one terminal, and the fitness of
// an individual is whatever the test's evaluator makes of its tree.
#pragma once

#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/program_storage.h"
#include "kernel/report/stats.h"

namespace vorlo::testing {

// Called by the application's evaluate_individual; the default gives adjusted
// fitness 1 / (1 + nodes) and hits = nodes.
extern void (*evaluator)(individual& ind);
// Counts of the hook calls, and the answer of end_of_generation.
extern int evaluations;
extern int end_of_generation_calls;
extern int after_breeding_calls;
extern int stop_at_generation;  // -1: never stop
extern int last_new_best;

// Makes this the run's application and builds its one-tree layout (tree
// "TREE") as the layout of a run brought up to its services, whose
// generation space 0 chains are then made in.
void use_test_application(program_layout& run_layout, program_storage& storage);

// A tree of `depth` nested binary nodes: 2 * depth + 1 nodes.
void make_chain(tree& t, int depth);

struct member {
  int depth;
  double fitness;
  int hits;
};

// A population of the run's layout with one chain per member, evaluated
// with the given adjusted fitness and hits.
population* make_population(const program_layout& run_layout, const member* members, int count);

}  // namespace vorlo::testing
