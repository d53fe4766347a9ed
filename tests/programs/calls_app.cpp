// An application of four trees that call each other, for whole runs of the
// program (the binary vorlo_calls): integer regression of n^3 - 2n + 3 on
// n = -5 ... 5 with constants in every tree.
//
// - MAIN (tree 0) calls CUBE by value ("cube", one argument), MIX by subtree
//   ("mix", two arguments) and SHIFT without arguments ("shift").
// - CUBE (tree 1) reads its argument "a" and may call SHIFT.
// - MIX (tree 2) reads its arguments "b0" and "b1" (each run anew in MAIN's
//   context when reached) and may call CUBE by value.
// - SHIFT (tree 3) is constants and "one".
// No tree reaches itself, so every evaluation ends after a bounded number of
// calls; an argument passed by subtree may itself call other trees.
//
// It is written as app_ functions, each hook defined even where it does
// nothing, the way applications were written before the table of hooks: the
// kernel's shim (kernel/app_hooks/app_functions.h) makes its table, so its
// runs prove that such an application still builds and runs unchanged. It
// uses nothing of the tests' own, since tests/usability builds it against the
// installed kernel too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/app_hooks/context_state.h"
#include "kernel/population/population.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"
#include "kernel/services/random.h"

namespace vorlo {
namespace {

// What an evaluation context keeps: the input of the case being run.
struct case_input {
  gp_value n = 0;
};

case_input& input_of(eval_context& context) { return context_state<case_input>(context); }

// Arithmetic wraps around instead of overflowing.
gp_value wrap(std::int64_t value) {
  return static_cast<gp_value>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

gp_value add(eval_context&, int, const call_argument* a) {
  return wrap(std::int64_t{a[0].value} + a[1].value);
}
gp_value sub(eval_context&, int, const call_argument* a) {
  return wrap(std::int64_t{a[0].value} - a[1].value);
}
gp_value mul(eval_context&, int, const call_argument* a) {
  return wrap(std::int64_t{a[0].value} * a[1].value);
}
gp_value dec(eval_context&, int, const call_argument* a) {
  return wrap(std::int64_t{a[0].value} - 1);
}
// (ifpos c x y): x when c is above 0, else y; only one branch runs.
gp_value ifpos(eval_context& c, int tree, const call_argument* a) {
  return evaluate_tree(c, a[0].subtree, tree) > 0 ? evaluate_tree(c, a[1].subtree, tree)
                                                  : evaluate_tree(c, a[2].subtree, tree);
}
gp_value n(eval_context& c, int, const call_argument*) { return input_of(c).n; }
gp_value one(eval_context&, int, const call_argument*) { return 1; }

void new_constant(gp_value* value) { *value = random_int(run_random, 7) - 3; }
const char* constant_text(gp_value value) {
  static char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

function_def entry(const char* name, int kind, int arity, primitive_code code, int evaltree = -1) {
  return {code, nullptr, nullptr, arity, name, kind, evaltree, 0, 0, {0, 0, 0, 0}};
}
function_def call(const char* name, int kind, int called) {
  return entry(name, kind, -1, nullptr, called);
}
function_def argument(const char* name, int number) {
  return entry(name, argument_terminal, 0, nullptr, number);
}
function_def constant() {
  function_def k = entry("k", erc_terminal, 0, nullptr);
  k.ephem_gen = new_constant;
  k.ephem_str = constant_text;
  return k;
}

constexpr int first_case = -5;
constexpr int last_case = 5;

std::int64_t target(std::int64_t x) { return x * x * x - 2 * x + 3; }

}  // namespace

int app_create_output_streams() { return 0; }

int app_build_function_sets() {
  std::vector<function_def> main_set = {
      entry("add", eager_function, 2, add),
      entry("sub", eager_function, 2, sub),
      entry("ifpos", lazy_function, 3, ifpos),
      call("cube", eager_eval, 1),
      call("mix", lazy_eval, 2),
      call("shift", eager_eval, 3),
      entry("n", normal_terminal, 0, n),
      constant(),
  };
  std::vector<function_def> cube_set = {
      entry("add", eager_function, 2, add),
      entry("mul", eager_function, 2, mul),
      entry("dec", eager_function, 1, dec),
      call("shift", eager_eval, 3),
      argument("a", 0),
      constant(),
  };
  std::vector<function_def> mix_set = {
      entry("add", eager_function, 2, add),
      entry("ifpos", lazy_function, 3, ifpos),
      call("cube", eager_eval, 1),
      argument("b0", 0),
      argument("b1", 1),
      entry("one", normal_terminal, 0, one),
  };
  std::vector<function_def> shift_set = {
      entry("add", eager_function, 2, add),
      entry("one", normal_terminal, 0, one),
      constant(),
  };
  std::vector<function_def>* tables[] = {&main_set, &cube_set, &mix_set, &shift_set};
  function_set sets[4]{};
  for (int i = 0; i < 4; ++i) {
    sets[i].entries = tables[i]->data();
    sets[i].size = static_cast<int>(tables[i]->size());
  }
  const tree_request trees[] = {{0, 0, "MAIN"}, {1, 0, "CUBE"}, {2, 0, "MIX"}, {3, 0, "SHIFT"}};
  return build_function_sets(sets, 4, trees, 4);
}

int app_initialize(int) { return 0; }

int app_open_context(eval_context& context) { return open_context_state<case_input>(context); }
void app_close_context(eval_context& context) { close_context_state<case_input>(context); }

// An evaluation writes only its context's input and its individual.
int app_evaluation_keeps_contract() { return 1; }

void app_evaluate_individual(eval_context& context) {
  individual* ind = context.ind;
  double error = 0;
  int hits = 0;
  for (int x = first_case; x <= last_case; ++x) {
    input_of(context).n = x;
    const std::int64_t miss =
        std::llabs(evaluate_tree(context, ind->trees[0].cells, 0) - target(x));
    error += static_cast<double>(miss);
    if (miss == 0) ++hits;
  }
  ind->raw_fitness = error;
  ind->standardized_fitness = error;
  ind->adjusted_fitness = 1.0 / (1.0 + error);
  ind->hits = hits;
  ind->needs_evaluation = 0;
}

int app_end_of_generation(int, subpop_set*, int, stats_record*, stats_record*) { return 0; }
void app_after_breeding(int, subpop_set*) {}
void app_save_state(std::FILE*) {}
void app_restore_state(std::FILE*) {}
void app_uninitialize() {}

}  // namespace vorlo
