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

using namespace test_support;

int evaluations = 0;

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

int build_sets() {
  return build_tables({{entry("add", eager_function, 2, sum), entry("x", normal_terminal, 0, one),
                        constant("k", numbered_constant, number_text)}},
                      {{0, 0, "T0"}, {0, 0, "T1"}, {0, 0, "T2"}});
}

// Migration evaluates what it assembles through the application; the count
// shows which individuals it evaluated.
void evaluate(eval_context& context) {
  individual& ind = *context.ind;
  ++evaluations;
  const double fitness = test_fitness(context.layout, ind);
  score(ind, fitness, fitness, individual_size(context.layout, ind));
}

}  // namespace

// Every evaluation counts itself in one shared counter, so the application
// leaves the evaluation contract unclaimed.
const application_hooks test_application{
    .build_function_sets = build_sets,
    .evaluate_individual = evaluate,
};

const function_def* add_function(const program_layout& layout) {
  return built_entry(layout.sets[0], "add");
}
const function_def* k_constant(const program_layout& layout) {
  return built_entry(layout.sets[0], "k");
}

double test_fitness(const program_layout& layout, const individual& ind) {
  double fitness = 0;
  for (int t = 0; t < layout.tree_count; ++t) fitness += (t + 1) * tree_value(ind.trees[t]);
  return fitness;
}

int evaluation_count() { return evaluations; }

}  // namespace exchange_test
}  // namespace vorlo
