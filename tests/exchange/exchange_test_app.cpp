// The exchange tests' kernel application: its function set, its fitness and
// its table of hooks.
#include "tests/exchange/exchange_test_app.h"

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"
#include "tests/support/test_primitives.h"

namespace vorlo {
namespace exchange_test {
namespace {

using test_support::number_text;
using test_support::numbered_constant;

int evaluations = 0;
int requested_trees = 2;  // what the hook builds

gp_value add_code(eval_context&, int, const call_argument* args) {
  return args[0].value + args[1].value;
}
gp_value x_code(eval_context&, int, const call_argument*) { return 1; }

// Sum of constant values and x terminals; the test set has no lazy nodes, so
// every cell is a node or the constant reference after a "k".
double tree_value(const tree& t) {
  double value = 0;
  for (int i = 0; i < t.cell_count; ++i) {
    const function_def* node = t.cells[i].node;
    if (node->ephem_gen != nullptr)
      value += t.cells[++i].constant->erc_value;
    else if (node->arity == 0)
      value += 1;
  }
  return value;
}

// The hook: the function set for the trees asked for.
int build_sets() {
  function_def entries[] = {
      {add_code, nullptr, nullptr, 2, "add", eager_function, -1, 0, 0, {0, 0, 0, 0}},
      {x_code, nullptr, nullptr, 0, "x", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
      {nullptr, numbered_constant, number_text, 0, "k", erc_terminal, -1, 0, 0, {0, 0, 0, 0}},
  };
  function_set set;
  set.entries = entries;
  set.size = 3;
  static const char* const names[] = {"T0", "T1", "T2", "T3", "T4", "T5"};
  tree_request requests[6];
  for (int t = 0; t < requested_trees; ++t) requests[t] = {0, 0, names[t]};
  build_function_sets(&set, 1, requests, requested_trees);
  set.entries = nullptr;
  return 0;
}

}  // namespace

void build_test_function_sets(program_layout& layout, int trees) {
  requested_trees = trees;
  build_layout(layout);
  requested_trees = 2;
}

const function_def* add_function(const program_layout& layout) {
  return test_support::built_entry(layout.sets[0], "add");
}
const function_def* x_terminal(const program_layout& layout) {
  return test_support::built_entry(layout.sets[0], "x");
}
const function_def* k_constant(const program_layout& layout) {
  return test_support::built_entry(layout.sets[0], "k");
}

double test_fitness(const program_layout& layout, const individual& ind) {
  double fitness = 0;
  for (int t = 0; t < layout.tree_count; ++t) fitness += (t + 1) * tree_value(ind.trees[t]);
  return fitness;
}

int evaluation_count() { return evaluations; }

namespace {

void evaluate(eval_context& context) {
  individual* ind = context.ind;
  ++evaluations;
  ind->raw_fitness = test_fitness(context.layout, *ind);
  ind->standardized_fitness = ind->raw_fitness;
  ind->adjusted_fitness = 1.0 / (1.0 + ind->raw_fitness);
  ind->hits = individual_size(context.layout, *ind);
  ind->needs_evaluation = 0;
}

}  // namespace

// Every evaluation counts itself in one shared counter, so the application
// leaves the evaluation contract unclaimed.
const application_hooks test_application{
    .build_function_sets = build_sets,
    .evaluate_individual = evaluate,
};

}  // namespace exchange_test
}  // namespace vorlo
