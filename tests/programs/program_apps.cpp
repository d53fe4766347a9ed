// The primitive tables of the program tests' applications.
#include "tests/programs/program_apps.h"

#include <cstdio>
#include <vector>

#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"
#include "kernel/services/random.h"
#include "tests/support/test_primitives.h"

namespace vorlo::testing {

// Small primitives for the program tests, and the builders that put them into a layout's function
// sets. Tests and primitives meet in four globals: a test sets sensor_value and n_value, runs a
// tree, then reads trace and tick_count. The tables pair names with code, kind, arity and types,
// and the builders hand copies of them to build_tables along with a list giving a set, a return
// type and a name per tree. Lazy primitives receive subtrees and evaluate them themselves, while
// eager ones receive finished values.
std::string trace;
gp_value sensor_value = 0;
gp_value n_value = 0;
int tick_count = 0;

// The globals outlive a test, so the fixture calls this in SetUp; otherwise the trace or tick
// count of one test would run on into the next.
void reset_app_state() {
  trace.clear();
  sensor_value = 0;
  n_value = 0;
  tick_count = 0;
}

using namespace test_support;

namespace {

constexpr int action = 0;
constexpr int boolean = 1;

// The separator goes before an entry and is left out for the first, so traces compare without a
// leading or trailing blank. The 0 returned serves as the value of the action primitives.
gp_value record(const char* what) {
  trace += trace.empty() ? "" : " ";
  trace += what;
  return 0;
}

gp_value if_code(eval_context& c, int tree, const call_argument* a) {
  // Recorded before the condition runs, so "if" precedes "sense" in the trace: with sensor_value
  // 1, (if food-ahead move left) gives "if sense move".
  record("if");
  return evaluate_tree(c, a[0].subtree, tree) != 0 ? evaluate_tree(c, a[1].subtree, tree)
                                                   : evaluate_tree(c, a[2].subtree, tree);
}
gp_value sensor(eval_context&, int, const call_argument*) {
  // The four food terminals share this code, so the trace does not tell which of them ran.
  record("sense");
  return sensor_value;
}
gp_value and_code(eval_context&, int, const call_argument* a) {
  // Both arguments were evaluated before the call, so the short circuit saves no primitive from
  // running; it only reduces the result to 0 or 1.
  return a[0].value != 0 && a[1].value != 0;
}
gp_value or_code(eval_context&, int, const call_argument* a) {
  return a[0].value != 0 || a[1].value != 0;
}
gp_value not_code(eval_context&, int, const call_argument* a) { return a[0].value == 0; }
// Shared by progn2, progn3 and progn4. Their arguments have already run, so "progn" follows the
// entries of those arguments.
gp_value progn_code(eval_context&, int, const call_argument*) { return record("progn"); }
gp_value move_code(eval_context&, int, const call_argument*) { return record("move"); }
gp_value right_code(eval_context&, int, const call_argument*) { return record("right"); }
gp_value left_code(eval_context&, int, const call_argument*) { return record("left"); }

gp_value dec_code(eval_context&, int, const call_argument* a) { return a[0].value - 1; }
gp_value n_code(eval_context&, int, const call_argument*) { return n_value; }
// Incremented before it is returned: after a reset the first run yields 1, and three runs add up
// to 1 + 2 + 3 = 6.
gp_value tick_code(eval_context&, int, const call_argument*) { return ++tick_count; }
// (ifpos c a b): a when c is above 0, else b; only one branch runs.
gp_value ifpos_code(eval_context& c, int tree, const call_argument* a) {
  // A condition of 0 takes the second branch, which is what ends the recursive test trees:
  // counting down from 3 with "dec", the call that gets 0 stops.
  return evaluate_tree(c, a[0].subtree, tree) > 0 ? evaluate_tree(c, a[1].subtree, tree)
                                                  : evaluate_tree(c, a[2].subtree, tree);
}

// (ifnz c a b): a when c is nonzero, else b; yields 0.
gp_value ifnz_code(eval_context& c, int tree, const call_argument* a) {
  record("ifnz");
  // The inner evaluation settles the condition and picks a subtree; the outer one runs that
  // subtree for its effects and drops its value.
  evaluate_tree(c, evaluate_tree(c, a[0].subtree, tree) != 0 ? a[1].subtree : a[2].subtree, tree);
  return 0;
}

// Draws from the run's generator, which the fixture seeds, so the constants repeat from run to
// run.
void small_constant(gp_value* value) { *value = random_int(run_random, 100); }
const char* constant_text(gp_value value) {
  // One buffer serves all calls, so a text must be used before the next call overwrites it. A
  // value of 40 gives "#40"; the 16 bytes also hold the longest 32-bit number with its sign.
  static char text[16];
  std::snprintf(text, sizeof text, "#%d", static_cast<int>(value));
  return text;
}

// An eval function of `kind` calling tree `called`, and the terminal of the
// calling tree's argument `number`.
function_def call(const char* name, int kind, int called) {
  // Arity -1 and no code: how many arguments a call takes depends on the argument terminals in the
  // called tree's set, not on this entry.
  function_def def = entry(name, kind, -1, nullptr);
  def.evaltree = called;
  return def;
}
function_def argument(const char* name, int number) {
  function_def def = entry(name, argument_terminal, 0, nullptr);
  // For an argument terminal evaltree holds the argument's number, counted from 0, and not a tree
  // number as in call().
  def.evaltree = number;
  return def;
}

}  // namespace

// progn4 must stay last, because build_ant_app leaves it out by passing a size one smaller.
const function_def ant_table[ant_table_size] = {
    entry("if", lazy_function, 3, if_code, action, {boolean, action, action}),
    entry("food-ahead", normal_terminal, 0, sensor, boolean),
    entry("food-behind", normal_terminal, 0, sensor, boolean),
    entry("food-left", normal_terminal, 0, sensor, boolean),
    entry("food-right", normal_terminal, 0, sensor, boolean),
    entry("and", eager_function, 2, and_code, boolean, {boolean, boolean}),
    entry("or", eager_function, 2, or_code, boolean, {boolean, boolean}),
    entry("not", eager_function, 1, not_code, boolean, {boolean}),
    entry("progn2", eager_function, 2, progn_code, action),
    entry("progn3", eager_function, 3, progn_code, action),
    entry("move", normal_terminal, 0, move_code, action),
    entry("right", normal_terminal, 0, right_code, action),
    entry("left", normal_terminal, 0, left_code, action),
    entry("progn4", eager_function, 4, progn_code, action),
};

void build_single_set(program_layout& layout, const function_def* entries, int size,
                      int return_type, const char* name) {
  // The braces copy the entries into a vector, so building works on the copy and the constant
  // table can serve the next test unchanged.
  build_tables(layout, {{entries, entries + size}}, {{0, return_type, name}});
}

void build_caller_and_called(program_layout& layout, const function_def* caller, int caller_size,
                             const function_def* called, int called_size, int called_type) {
  // Tree 0 uses set 0 and tree 1 set 1, so an eval function in `caller` must have 1 in evaltree to
  // reach the called tree.
  build_tables(layout, {{caller, caller + caller_size}, {called, called + called_size}},
               {{0, 0, "MAIN"}, {1, called_type, "SUB"}});
}

void build_ant_app(program_layout& layout, bool with_progn4) {
  build_single_set(layout, ant_table, with_progn4 ? ant_table_size : ant_table_size - 1, action,
                   "TREE");
}

void build_constant_app(program_layout& layout) {
  // Tests fetch "k" as entry 3 of this set, so new entries belong after it.
  build_tables(
      layout,
      {{entry("add", eager_function, 2, sum), entry("ifpos", lazy_function, 3, ifpos_code),
        entry("n", normal_terminal, 0, n_code), constant("k", small_constant, constant_text)}},
      {{0, 0, "MAIN"}});
}

namespace {

// Tree 0 (set 0): the main tree; "call1", "lcall2" and "call3" call trees 1,
// 2 and 3. Tree 1 (set 1) takes one argument by value, tree 2 (set 2) two by
// subtree, tree 3 (set 3) none; trees 1 and 2 may call themselves.
void build_calls(program_layout& layout, bool with_ifnz) {
  // This set has no argument terminals, since nothing calls the main tree; its values come from
  // "n", "tick" and "one".
  const std::vector<function_def> main_set = {
      entry("add", eager_function, 2, sum),   call("call1", eager_eval, 1),
      call("lcall2", lazy_eval, 2),           call("call3", eager_eval, 3),
      entry("n", normal_terminal, 0, n_code), entry("tick", normal_terminal, 0, tick_code),
      entry("one", normal_terminal, 0, one),
  };
  // The called trees: arithmetic, their calls and arguments, "zero", and
  // with_ifnz "ifnz" and "tick".
  const auto called_set = [with_ifnz](std::initializer_list<function_def> own) {
    // "dec" and "ifpos" let a tree call itself with a smaller argument and stop at 0.
    std::vector<function_def> set = {entry("add", eager_function, 2, sum),
                                     entry("dec", eager_function, 1, dec_code),
                                     entry("ifpos", lazy_function, 3, ifpos_code)};
    set.insert(set.end(), own);
    set.push_back(entry("zero", normal_terminal, 0, zero));
    if (with_ifnz) {
      // Appended at the end, so the entries before them keep the same positions in both variants.
      set.push_back(entry("ifnz", lazy_function, 3, ifnz_code));
      // back() is still "ifnz" here, so this must come before "tick" is added. With its form
      // declared, the conditional runs without ifnz_code and leaves no "ifnz" in the trace.
      set.back().form = conditional(0);
      set.push_back(entry("tick", normal_terminal, 0, tick_code));
    }
    return set;
  };
  // Sets and trees are listed in the same order, and the numbers given to call() must match it.
  // One argument terminal in set 1 gives call1 one argument, two in set 2 give lcall2 two, and
  // none in set 3 gives call3 none.
  build_tables(layout,
               {main_set,
                called_set({call("call1", eager_eval, 1), argument("a0", 0)}),
                called_set({call("lcall2", lazy_eval, 2), argument("b0", 0), argument("b1", 1)}),
                {entry("add", eager_function, 2, sum), entry("one", normal_terminal, 0, one)}},
               {{0, 0, "MAIN"}, {1, 0, "BYVALUE"}, {2, 0, "BYSUBTREE"}, {3, 0, "PLAIN"}});
}

}  // namespace

void build_calling_app(program_layout& layout) { build_calls(layout, false); }
void build_calling_app_with_ifnz(program_layout& layout) { build_calls(layout, true); }

}  // namespace vorlo::testing
