// The interpreter: order of evaluation, lazy arguments, constants, and calls
// between trees with arguments by value, by subtree and none. Every case runs
// twice: from the cells, and translated as the kernel's evaluation of an
// individual runs its trees (from the second run on).
#include "kernel/programs/interpreter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/base/memory.h"
#include "kernel/population/population.h"
#include "tests/programs/program_fixture.h"

namespace vorlo::testing {
namespace {

class Interpreter : public ProgramTest, public ::testing::WithParamInterface<bool> {
 protected:
  gp_value run(const tree& t, int number = 0) {
    eval_context& c = context();
    if (!GetParam()) return evaluate_tree(c, t.cells, number);
    // Translated: the tree belongs to the individual being evaluated (the
    // context's, or one made for it here), and runs twice in one evaluation:
    // the first run, from the cells, is undone as far as the applications
    // here keep state; the second runs what the first reached translated.
    individual* const own = c.ind;
    std::vector<tree> records(static_cast<std::size_t>(layout().tree_count));
    individual holder;
    holder.trees = records.data();
    records[static_cast<std::size_t>(number)] = t;
    individual* ind = own != nullptr ? own : &holder;
    c.ind = ind;
    start_translating(c.translations, ind);
    const std::string trace_before = trace;
    const int ticks_before = tick_count;
    const gp_value first = evaluate_tree(c, t.cells, number);
    trace = trace_before;
    tick_count = ticks_before;
    const gp_value value = evaluate_tree(c, t.cells, number);
    EXPECT_EQ(value, first);
    EXPECT_GT(c.translations.nodes_used, 0);
    stop_translating(c.translations);
    c.ind = own;
    return value;
  }
  // Gives the test application's primitives the forms they have, as the
  // ant declares them.
  void declare_forms() {
    for (int i = 0; i < layout().sets[0].size; ++i) {
      function_def& f = layout().sets[0].entries[i];
      const std::string name = f.name;
      if (name == "if") f.form = conditional(0);
      if (name == "progn2" || name == "progn3") f.form = sequence(0);
      if (name == "and") f.form = conjunction();
      if (name == "or") f.form = disjunction();
      if (name == "not") f.form = negation();
      if (name == "move" || name == "left" || name == "right") f.form = action(0);
    }
  }
  // Made on first use, once the test has built its sets.
  eval_context& context() {
    if (context_ == nullptr) context_ = std::make_unique<eval_context>(layout());
    return *context_;
  }
  void TearDown() override {
    context_.reset();
    ProgramTest::TearDown();
  }

 private:
  std::unique_ptr<eval_context> context_;
};

TEST_P(Interpreter, LazyIfRunsOnlyTheBranchTaken) {
  build_ant_app(layout(), false);
  const tree t = parse(" (if food-ahead move (progn2 left move))");
  sensor_value = 1;
  run(t);
  EXPECT_EQ(trace, "if sense move");
  trace.clear();
  sensor_value = 0;
  run(t);
  EXPECT_EQ(trace, "if sense left move progn");
}

TEST_P(Interpreter, EagerArgumentsRunLeftToRightBeforeTheFunction) {
  build_ant_app(layout(), false);
  const tree t = parse(" (progn3 left (progn2 move right) (if (not food-ahead) left move))");
  run(t);
  EXPECT_EQ(trace, "left move right progn if sense left progn");
}

TEST_P(Interpreter, EagerBooleansSeeTheirValues) {
  build_ant_app(layout(), false);
  struct {
    const char* text;
    gp_value sensor;
    gp_value value;
  } const cases[] = {{" (and food-ahead (not food-left))", 1, 0},
                     {" (or food-ahead (not food-left))", 0, 1},
                     {" (not food-right)", 0, 1},
                     {" (and food-ahead food-ahead)", 1, 1}};
  // Declared as the logical forms they are, or not: the same values.
  for (bool declared : {false, true}) {
    if (declared) declare_forms();
    for (const auto& c : cases) {
      sensor_value = c.sensor;
      EXPECT_EQ(run(parse(c.text, 0)), c.value) << c.text << (declared ? ", declared" : "");
    }
  }
}

// Declared forms run in translated trees without their primitives' code;
// from the cells only the conditionals do, and the sequences' code runs as
// before. The terminals run alike both ways.
TEST_P(Interpreter, DeclaredFormsRunWithoutTheirCodeOnceTranslated) {
  build_ant_app(layout(), false);
  declare_forms();
  const tree t = parse(
      " (progn2 (if food-ahead move left) (progn3 left (if (not food-ahead) (progn2 move move) "
      "right) move))");
  struct {
    gp_value sensor;
    const char* from_cells;
    const char* translated;
  } const cases[] = {
      {1, "sense move left sense right move progn progn", "sense move left sense right move"},
      {0, "sense left left sense move move progn move progn progn",
       "sense left left sense move move move"},
  };
  for (const auto& c : cases) {
    trace.clear();
    sensor_value = c.sensor;
    EXPECT_EQ(run(t), 0);
    EXPECT_EQ(trace, GetParam() ? c.translated : c.from_cells) << c.sensor;
  }
}

TEST_P(Interpreter, ConstantsYieldTheirBlockValue) {
  build_constant_app(layout());
  const function_def* k = &layout().sets[0].entries[3];
  erc_block* a = erc_new(storage().constants, k);
  erc_block* b = erc_new(storage().constants, k);
  a->erc_value = 40;
  b->erc_value = 2;
  erc_block* by_index[] = {a, b};
  const erc_blocks_by_index table{by_index, 2};
  n_value = -5;
  EXPECT_EQ(run(parse(" (add k:0 (ifpos n k:0 (add k:1 n)))", 0, &table)), 40 + 2 - 5);
}

// A tree beyond the room of the context's store runs from its cells.
TEST_P(Interpreter, TreesTooLargeToTranslateRunFromTheirCells) {
  build_ant_app(layout(), false);
  constexpr int moves = 4200;
  std::string text;
  for (int i = 1; i < moves; ++i) text += " (progn2 move";
  text += " move";
  text += std::string(moves - 1, ')');
  const tree t = parse(text);
  ASSERT_GT(t.cell_count, context().translations.room);
  std::vector<tree> records(1, t);
  individual ind;
  ind.trees = records.data();
  context().ind = &ind;
  if (GetParam()) start_translating(context().translations, &ind);
  evaluate_tree(context(), t.cells, 0);
  EXPECT_EQ(context().translations.nodes_used, 0);
  stop_translating(context().translations);
  EXPECT_EQ(trace.size(), std::string(" move").size() * moves - 1 + (moves - 1) * 6);
}

class Calls : public Interpreter {
 protected:
  void SetUp() override {
    Interpreter::SetUp();
    if (with_ifnz())
      build_calling_app_with_ifnz(layout());
    else
      build_calling_app(layout());
    for (tree& t : trees) t = tree{};
    ind.trees = trees;
    context().ind = &ind;
  }
  void define(int number, const char* text) { trees[number] = parse(text, number); }
  virtual bool with_ifnz() const { return false; }

  tree trees[4];
  individual ind;
};

// A declared conditional inside called trees, over their arguments.
class CallsWithForms : public Calls {
  bool with_ifnz() const override { return true; }
};

TEST_P(CallsWithForms, DeclaredConditionalsReadTheArgumentsOfTheirCall) {
  // By value: a0 picks the branch. By subtree: b0 is the caller's "tick",
  // run anew each time the conditionals reach it (twice), each time nonzero.
  define(1, " (ifnz a0 tick zero)");
  define(2, " (ifnz b0 (ifnz b0 tick zero) zero)");
  define(0, " (add (call1 one) (add (call1 (add one one)) (add (call1 n) (lcall2 tick one))))");
  EXPECT_EQ(run(trees[0]), 0);
  EXPECT_EQ(tick_count, 5);
  EXPECT_EQ(trace, "");
}

TEST_P(Calls, SelfCallsByValueSeeTheirOwnArgument) {
  // The argument is read both before and after the inner call returns.
  define(1, " (ifpos a0 (add a0 (add (call1 (dec a0)) a0)) zero)");
  define(0, " (call1 n)");
  n_value = 3;
  EXPECT_EQ(run(trees[0]), 2 * (3 + 2 + 1));
}

TEST_P(Calls, SubtreeArgumentsRunInTheCallersContextEachTimeTheyAreReached) {
  // b0 of each inner call is "(dec b0)" of its caller; b1 ticks every time.
  define(2, " (ifpos b0 (add b1 (lcall2 (dec b0) b1)) zero)");
  define(0, " (lcall2 n tick)");
  n_value = 3;
  EXPECT_EQ(run(trees[0]), 1 + 2 + 3);
  EXPECT_EQ(tick_count, 3);
}

TEST_P(Calls, ArglessCallsAndCallsFromInsideArguments) {
  define(3, " (add one one)");
  define(1, " (add a0 a0)");
  define(0, " (add call3 (call1 (add call3 one)))");
  EXPECT_EQ(run(trees[0]), 2 + 2 * (2 + 1));
}

TEST_P(Calls, ArgumentTerminalsOutsideACallYieldZero) {
  define(1, " (add a0 (dec a0))");
  EXPECT_EQ(run(trees[1], 1), -1);
  define(2, " (add b0 b1)");
  EXPECT_EQ(run(trees[2], 2), 0);
}

gp_value three(eval_context&, int, const call_argument*) { return 3; }

TEST_P(Interpreter, ArgumentNumbersBeyondTheCallersArityYieldZero) {
  // Tree 1 has one argument terminal, so its callers pass one argument; the
  // terminal stands for argument 3.
  function_def caller[] = {
      {nullptr, nullptr, nullptr, -1, "call", eager_eval, 1, 0, 0, {0, 0, 0, 0}},
      {three, nullptr, nullptr, 0, "three", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
  };
  function_def called[] = {
      {nullptr, nullptr, nullptr, 0, "a3", argument_terminal, 3, 0, 0, {0, 0, 0, 0}},
  };
  build_caller_and_called(layout(), caller, 2, called, 1, 0);
  tree trees[2] = {parse(" (call three)", 0), parse(" a3", 1)};
  individual ind;
  ind.trees = trees;
  context().ind = &ind;
  EXPECT_EQ(run(trees[0]), 0);
}

TEST_P(Calls, CallStateIsRestoredAfterEachCall) {
  define(1, " (add a0 a0)");
  define(0, " (add (call1 n) (call1 one))");
  n_value = 5;
  EXPECT_EQ(run(trees[0]), 10 + 2);
  EXPECT_EQ(context().calls[1].arg_mode, 0);
  EXPECT_EQ(context().calls[1].call_arguments, nullptr);
  EXPECT_EQ(context().call_depth, 0);
}

TEST_P(Calls, EndlessSelfCallsStopAtTheCallDepthLimit) {
  // Each call of tree 1 adds -1 to what its inner call returns; the innermost
  // of 1000 nested calls gets 0 from the call it may not make. Tree 2 never
  // reaches its arguments, so its nested calls end with 0.
  define(1, " (add (call1 a0) (dec zero))");
  define(2, " (lcall2 (lcall2 b1 b0) (add b0 b1))");
  define(0, " (add (call1 one) (lcall2 one one))");
  EXPECT_EQ(run(trees[0]), -1000);
  EXPECT_EQ(context().calls[1].arg_mode, 0);
  EXPECT_EQ(context().call_depth, 0);
}

TEST_P(Calls, EvaluationAllocatesNothing) {
  define(2, " (ifpos b0 (add b1 (lcall2 (dec b0) b1)) zero)");
  define(1, " (ifpos a0 (add a0 (call1 (dec a0))) zero)");
  define(3, " (add one one)");
  define(0, " (add (lcall2 n tick) (add (call1 n) call3))");
  n_value = 4;
  context();
  const auto before = memory_statistics();
  const gp_value value = run(trees[0]);
  const auto after = memory_statistics();
  EXPECT_EQ(value, (1 + 2 + 3 + 4) + (4 + 3 + 2 + 1) + 2);
  EXPECT_EQ(after.malloced_blocks, before.malloced_blocks);
  EXPECT_EQ(after.realloced_blocks, before.realloced_blocks);
}

INSTANTIATE_TEST_SUITE_P(FromCellsAndTranslated, Interpreter, ::testing::Bool());
INSTANTIATE_TEST_SUITE_P(FromCellsAndTranslated, Calls, ::testing::Bool());
INSTANTIATE_TEST_SUITE_P(FromCellsAndTranslated, CallsWithForms, ::testing::Bool());

}  // namespace
}  // namespace vorlo::testing
