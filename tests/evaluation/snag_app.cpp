// An application whose evaluation can end the run with a fatal error, for
// the runs that hold a fatal error met on an evaluation thread to the serial
// run's: one tree over "pair" (two arguments), "leaf" and "snag". A "snag"
// reached in an individual of at least snag_size nodes raises a fatal error
// naming the individual's size; in smaller ones it is a leaf. Fitness is the
// tree's value, so that the run goes on where nothing snags.
#include "kernel/app_hooks/app_hooks.h"
#include "kernel/population/population.h"
#include "kernel/programs/interpreter.h"
#include "kernel/services/output.h"
#include "tests/support/test_primitives.h"

namespace vorlo {
namespace {

using namespace test_support;

constexpr int snag_size = 40;

gp_value snag(eval_context& c, int, const call_argument*) {
  const int size = individual_size(c.layout, *c.ind);
  if (size >= snag_size) fatal_error("an individual of %d nodes met the snag.", size);
  return 1;
}

int build_snag_set() {
  return build_tables(
      {{entry("pair", eager_function, 2, sum), entry("leaf", normal_terminal, 0, one),
        entry("snag", normal_terminal, 0, snag)}},
      {{0, 0, "TREE"}});
}

// The snag is to be met on an evaluation thread, so the evaluation claims the
// contract.
int keeps_contract() { return 1; }

void score_by_value(eval_context& context) {
  const gp_value value = evaluate_tree(context, context.ind->trees[0].cells, 0);
  score(*context.ind, value, value, 0);
}

const application_hooks snag_hooks{
    .build_function_sets = build_snag_set,
    .evaluation_keeps_contract = keeps_contract,
    .evaluate_individual = score_by_value,
};

}  // namespace

const application_hooks& program_application() { return snag_hooks; }

}  // namespace vorlo
