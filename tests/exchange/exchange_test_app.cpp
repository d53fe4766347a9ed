// The application hooks of the exchange tests' kernel application.
#include "tests/exchange/exchange_test_app.h"

#include <cstdio>
#include <cstring>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/tree.h"

namespace vorlo {
namespace exchange_test {
namespace {

int evaluations = 0;
gp_value next_constant = 1;

gp_value add_code(int, const call_argument* args) { return args[0].value + args[1].value; }
gp_value x_code(int, const call_argument*) { return 1; }
void k_generate(gp_value* value) { *value = next_constant++; }
const char* k_text(gp_value value) {
  static char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

const function_def* entry_named(const char* name) {
  const function_set& set = function_sets[0];
  for (int i = 0; i < set.size; ++i)
    if (std::strcmp(set.entries[i].name, name) == 0) return &set.entries[i];
  return nullptr;
}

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

}  // namespace

void build_test_function_sets(int trees) {
  function_def entries[] = {
      {add_code, nullptr, nullptr, 2, "add", eager_function, -1, 0, 0, {0, 0, 0, 0}},
      {x_code, nullptr, nullptr, 0, "x", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
      {nullptr, k_generate, k_text, 0, "k", erc_terminal, -1, 0, 0, {0, 0, 0, 0}},
  };
  function_set set;
  set.entries = entries;
  set.size = 3;
  static const char* const names[] = {"T0", "T1", "T2", "T3", "T4", "T5"};
  tree_request requests[6];
  for (int t = 0; t < trees; ++t) requests[t] = {0, 0, names[t]};
  build_function_sets(&set, 1, requests, trees);
  set.entries = nullptr;
}

const function_def* add_function() { return entry_named("add"); }
const function_def* x_terminal() { return entry_named("x"); }
const function_def* k_constant() { return entry_named("k"); }

double test_fitness(const individual& ind) {
  double fitness = 0;
  for (int t = 0; t < tree_count; ++t) fitness += (t + 1) * tree_value(ind.trees[t]);
  return fitness;
}

int evaluation_count() { return evaluations; }

}  // namespace exchange_test

int app_create_output_streams() { return 0; }
int app_build_function_sets() {
  exchange_test::build_test_function_sets(2);
  return 0;
}
int app_initialize(int) { return 0; }

void app_evaluate_individual(individual* ind) {
  ++exchange_test::evaluations;
  ind->raw_fitness = exchange_test::test_fitness(*ind);
  ind->standardized_fitness = ind->raw_fitness;
  ind->adjusted_fitness = 1.0 / (1.0 + ind->raw_fitness);
  ind->hits = individual_size(*ind);
  ind->needs_evaluation = 0;
}

int app_end_of_generation(int, subpop_set*, int, stats_record*, stats_record*) { return 0; }
void app_after_breeding(int, subpop_set*) {}
void app_save_state(std::FILE*) {}
void app_restore_state(std::FILE*) {}
void app_uninitialize() {}

}  // namespace vorlo
