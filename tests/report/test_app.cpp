// The test application's hooks and tree helpers (see test_app.h).
#include "tests/report/test_app.h"

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"

namespace vorlo::testing {

namespace {

gp_value nothing(eval_context&, int, const call_argument*) { return 0; }

const function_def pair_node{nothing,        nullptr, nullptr, 2, "pair",
                             eager_function, -1,      0,       0, {0, 0, 0, 0}};
const function_def leaf_node{nothing,         nullptr, nullptr, 0, "leaf",
                             normal_terminal, -1,      0,       0, {0, 0, 0, 0}};

char tree_name[] = "TREE";
tree_spec layout[1];
generation_space* chain_space = nullptr;  // the run's space 0, while installed

void evaluate(eval_context& context) {
  ++evaluations;
  evaluator(*context.ind);
  context.ind->needs_evaluation = 0;
}

int end_of_generation(int generation, subpop_set*, int new_best, stats_record*, stats_record*) {
  ++end_of_generation_calls;
  last_new_best = new_best;
  return generation == stop_at_generation ? 1 : 0;
}

// Every evaluation counts itself in one shared counter, so the application
// leaves the evaluation contract unclaimed.
const application_hooks test_application{
    .build_function_sets = [] { return 0; },
    .evaluate_individual = evaluate,
    .end_of_generation = end_of_generation,
    .after_breeding = [](int, subpop_set*) { ++after_breeding_calls; },
};

// The application's programs are one tree.
void default_evaluator(individual& ind) {
  const int nodes = ind.trees[0].node_count;
  ind.hits = nodes;
  ind.raw_fitness = nodes;
  ind.standardized_fitness = nodes;
  ind.adjusted_fitness = 1.0 / (1.0 + nodes);
}

void append_chain(generation_space& space, int depth) {
  if (depth == 0) {
    next_cell(space)->node = &leaf_node;
    return;
  }
  next_cell(space)->node = &pair_node;
  append_chain(space, depth - 1);
  next_cell(space)->node = &leaf_node;
}

}  // namespace

void (*evaluator)(individual& ind) = default_evaluator;
int evaluations = 0;
int end_of_generation_calls = 0;
int after_breeding_calls = 0;
int stop_at_generation = -1;
int last_new_best = -1;

void install_tree_layout(program_layout& run_layout, program_storage& storage) {
  use_application(test_application);
  chain_space = &storage.spaces[0];
  layout[0].name = tree_name;
  run_layout.trees = layout;
  run_layout.tree_count = 1;
}

void remove_tree_layout(program_layout& run_layout) {
  run_layout.trees = nullptr;
  run_layout.tree_count = 0;
  chain_space = nullptr;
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
