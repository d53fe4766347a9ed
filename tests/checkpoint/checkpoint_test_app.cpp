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
#include "tests/support/test_primitives.h"

namespace vorlo::testing {

int app_state_value = 0;

namespace {

using namespace test_support;

gp_value when(eval_context& c, int tree, const call_argument* args) {
  return evaluate_tree(c, args[0].subtree, tree) > 500 ? evaluate_tree(c, args[1].subtree, tree)
                                                       : 0;
}
void new_constant(gp_value* value) { *value = random_int(run_random, 1000); }

int build_function_sets() {
  return build_tables(
      {{entry("add", eager_function, 2, sum), entry("when", lazy_function, 2, when),
        entry("x", normal_terminal, 0, one), constant("k", new_constant, number_text)}},
      {{0, 0, "MAIN"}, {0, 0, "AUX"}});
}

// The two trees together should make 7777.
void evaluate(eval_context& context) {
  individual* ind = context.ind;
  const gp_value total = evaluate_tree(context, ind->trees[0].cells, 0) +
                         evaluate_tree(context, ind->trees[1].cells, 1);
  score(*ind, total, std::abs(7777.0 - total), individual_size(context.layout, *ind));
  ++app_state_value;
}

// The application's own state shows in the run log, so a resumed run that
// lost it would not repeat the uninterrupted run's lines.
int end_of_generation(int, subpop_set*, int, stats_record*, stats_record*) {
  write_message(out_sys, 20, "    evaluations so far: %d\n", app_state_value);
  return 0;
}

// The state goes into the checkpoint and comes back from it, so that a resumed
// run goes on counting where the checkpoint left.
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
