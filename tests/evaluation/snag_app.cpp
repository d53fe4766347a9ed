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

namespace vorlo {
namespace {

constexpr int snag_size = 40;

gp_value pair(eval_context&, int, const call_argument* a) { return a[0].value + a[1].value; }
gp_value leaf(eval_context&, int, const call_argument*) { return 1; }
gp_value snag(eval_context& c, int, const call_argument*) {
  const int size = individual_size(c.layout, *c.ind);
  if (size >= snag_size) fatal_error("an individual of %d nodes met the snag.", size);
  return 1;
}

function_def entry(const char* name, int kind, int arity, primitive_code code) {
  return {code, nullptr, nullptr, arity, name, kind, -1, 0, 0, {0, 0, 0, 0}};
}

int build_snag_set() {
  function_def entries[] = {
      entry("pair", eager_function, 2, pair),
      entry("leaf", normal_terminal, 0, leaf),
      entry("snag", normal_terminal, 0, snag),
  };
  function_set set{};
  set.entries = entries;
  set.size = 3;
  const tree_request tree[] = {{0, 0, "TREE"}};
  return build_function_sets(&set, 1, tree, 1);
}

int keeps_contract() { return 1; }

void score_by_value(eval_context& context) {
  individual* ind = context.ind;
  const gp_value value = evaluate_tree(context, ind->trees[0].cells, 0);
  ind->raw_fitness = value;
  ind->standardized_fitness = value;
  ind->adjusted_fitness = 1.0 / (1.0 + value);
  ind->hits = 0;
  ind->needs_evaluation = 0;
}

const application_hooks snag_hooks{
    .build_function_sets = build_snag_set,
    .evaluation_keeps_contract = keeps_contract,
    .evaluate_individual = score_by_value,
};

}  // namespace

const application_hooks& program_application() { return snag_hooks; }

}  // namespace vorlo
