// The checkpoint tests' application (see checkpoint_test_app.h).
#include "tests/checkpoint/checkpoint_test_app.h"

#include <cstdio>
#include <cstdlib>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/population/population.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"
#include "kernel/services/output.h"
#include "kernel/services/random.h"

namespace vorlo::testing {

int app_state_value = 0;

namespace {

gp_value add(eval_context&, int, const call_argument* args) {
  return args[0].value + args[1].value;
}
gp_value when(eval_context& c, int tree, const call_argument* args) {
  return evaluate_tree(c, args[0].subtree, tree) > 500 ? evaluate_tree(c, args[1].subtree, tree)
                                                       : 0;
}
gp_value one(eval_context&, int, const call_argument*) { return 1; }
void new_constant(gp_value* value) { *value = random_int(run_random, 1000); }
const char* constant_text(gp_value value) {
  static char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

const function_def table[] = {
    {add, nullptr, nullptr, 2, "add", eager_function, -1, 0, 0, {0, 0, 0, 0}},
    {when, nullptr, nullptr, 2, "when", lazy_function, -1, 0, 0, {0, 0, 0, 0}},
    {one, nullptr, nullptr, 0, "x", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
    {nullptr, new_constant, constant_text, 0, "k", erc_terminal, -1, 0, 0, {0, 0, 0, 0}},
};

int build_function_sets() {
  function_def entries[std::size(table)];
  for (std::size_t i = 0; i < std::size(table); ++i) entries[i] = table[i];
  function_set set;
  set.entries = entries;
  set.size = static_cast<int>(std::size(entries));
  const tree_request trees[] = {{0, 0, "MAIN"}, {0, 0, "AUX"}};
  return vorlo::build_function_sets(&set, 1, trees, 2);
}

// The two trees together should make 7777.
void evaluate(eval_context& context) {
  individual* ind = context.ind;
  gp_value sum = evaluate_tree(context, ind->trees[0].cells, 0) +
                 evaluate_tree(context, ind->trees[1].cells, 1);
  double error = std::abs(7777.0 - sum);
  ind->raw_fitness = sum;
  ind->standardized_fitness = error;
  ind->adjusted_fitness = 1.0 / (1.0 + error);
  ind->hits = individual_size(context.layout, *ind);
  ind->needs_evaluation = 0;
  ++app_state_value;
}

// The application's own state shows in the run log, so a resumed run that
// lost it would not repeat the uninterrupted run's lines.
int end_of_generation(int, subpop_set*, int, stats_record*, stats_record*) {
  write_message(out_sys, 20, "    evaluations so far: %d\n", app_state_value);
  return 0;
}

void save_state(std::FILE* file) { std::fprintf(file, "app-state: %d\n", app_state_value); }

void restore_state(std::FILE* file) {
  if (std::fscanf(file, "app-state: %d\n", &app_state_value) != 1) app_state_value = -1;
}

}  // namespace

// Every evaluation counts itself in the application's checkpointed state, so
// the application leaves the evaluation contract unclaimed.
const application_hooks test_application{
    .build_function_sets = build_function_sets,
    .evaluate_individual = evaluate,
    .end_of_generation = end_of_generation,
    .save_state = save_state,
    .restore_state = restore_state,
};

}  // namespace vorlo::testing

namespace vorlo {

// The programs built with it (vorlo_constants and its kin) run this
// application.
const application_hooks& program_application() { return testing::test_application; }

}  // namespace vorlo
