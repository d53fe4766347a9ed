// The test application's hooks and tree helpers (see test_app.h).
#include "tests/report/test_app.h"

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"
#include "tests/support/test_primitives.h"

namespace vorlo::testing {

namespace {

using namespace test_support;

// The run's, while it uses the application.
generation_space* chain_space = nullptr;
const function_def* pair_node = nullptr;
const function_def* leaf_node = nullptr;

int build_chains() {
  return build_tables(
      {{entry("pair", eager_function, 2, zero), entry("leaf", normal_terminal, 0, zero)}},
      {{0, 0, "TREE"}});
}

// The tests choose the fitness and count the evaluations.
void evaluate(eval_context& context) {
  ++evaluations;
  evaluator(*context.ind);
  context.ind->needs_evaluation = 0;
}

// The tests count the calls and choose the generation that stops the run.
int end_of_generation(int generation, subpop_set*, int new_best, stats_record*, stats_record*) {
  ++end_of_generation_calls;
  last_new_best = new_best;
  return generation == stop_at_generation ? 1 : 0;
}

// Every evaluation counts itself in one shared counter, so the application
// leaves the evaluation contract unclaimed. The tests count the breedings.
const application_hooks test_application{
    .build_function_sets = build_chains,
    .evaluate_individual = evaluate,
    .end_of_generation = end_of_generation,
    .after_breeding = [](int, subpop_set*) { ++after_breeding_calls; },
};

void by_size(individual& ind) {
  const int nodes = ind.trees[0].node_count;
  score(ind, nodes, nodes, nodes);
}

void append_chain(generation_space& space, int depth) {
  if (depth == 0) {
    next_cell(space)->node = leaf_node;
    return;
  }
  next_cell(space)->node = pair_node;
  append_chain(space, depth - 1);
  next_cell(space)->node = leaf_node;
}

}  // namespace

void (*evaluator)(individual& ind) = by_size;
int evaluations = 0;
int end_of_generation_calls = 0;
int after_breeding_calls = 0;
int stop_at_generation = -1;
int last_new_best = -1;

void use_test_application(program_layout& run_layout, program_storage& storage) {
  use_application(test_application);
  build_layout(run_layout);
  chain_space = &storage.spaces[0];
  pair_node = built_entry(run_layout.sets[0], "pair");
  leaf_node = built_entry(run_layout.sets[0], "leaf");
}

void make_chain(tree& t, int depth) {
  reset_space(*chain_space);
  append_chain(*chain_space, depth);
  tree_from_space(*chain_space, t);
}

population* make_population(const program_layout& run_layout, const member* members, int count) {
  population* pop = allocate_population(run_layout, count);
  for (int j = 0; j < count; ++j) {
    individual& ind = pop->individuals[j];
    make_chain(ind.trees[0], members[j].depth);
    ind.adjusted_fitness = members[j].fitness;
    ind.raw_fitness = members[j].fitness;
    ind.standardized_fitness = 1.0 - members[j].fitness;
    ind.hits = members[j].hits;
    ind.needs_evaluation = 0;
  }
  return pop;
}

}  // namespace vorlo::testing
