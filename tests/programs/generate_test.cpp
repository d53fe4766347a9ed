// Random tree generation: typed results, exact depth for "full", the draws
// made, skip cells, backtracking and failure with nothing appended.
#include "kernel/programs/generate.h"

#include <gtest/gtest.h>

#include <set>

#include "kernel/programs/walkers.h"
#include "tests/programs/program_fixture.h"

namespace vorlo::testing {
namespace {

// Generates random trees into space 0 and checks them by walking their cells, by replaying the
// random draws or by looking at how many cells the space has used. The fixture's generated()
// serves the cases that must succeed; tests of failure call the generators directly and compare
// the used count before and after. Small tables with chosen argument and return types decide which
// trees are possible at all, so the expected result follows from the types alone.
class Generate : public ProgramTest {
 protected:
  tree generated(int (*generator)(generation_space&, erc_pool&, int, const function_set&, int),
                 int depth, int type) {
    // Without the reset the space would still hold the cells of earlier trees when this one is
    // taken from it.
    reset_space(storage().spaces[0]);
    // Both generators return 0 on success, so this helper suits only types and depths that can be
    // completed.
    EXPECT_EQ(generator(storage().spaces[0], storage().constants, depth, layout().sets[0], type),
              0);
    tree t;
    tree_from_space(storage().spaces[0], t);
    trees_.push_back(t);
    return t;
  }

  // Every node has the type its place requires, every skip cell holds the
  // size of the subtree after it, and every terminal's depth is recorded.
  static void check_shape(const tree_cell*& cursor, int type, int depth,
                          std::set<int>& leaf_depths) {
    const function_def& f = *cursor->node;
    EXPECT_EQ(f.return_type, type) << f.name;
    ++cursor;
    if (f.arity == 0) {
      leaf_depths.insert(depth);
      // A terminal with a generator takes two cells, its node and then its constant, so the walk
      // must step over the second.
      if (f.ephem_gen != nullptr) ++cursor;
      return;
    }
    // Lazy kinds have a skip cell before each argument, while eager kinds store their arguments
    // directly one after another.
    const bool lazy = f.kind == lazy_function || f.kind == lazy_eval;
    for (int i = 0; i < f.arity; ++i) {
      const tree_cell* skip = lazy ? cursor++ : nullptr;
      const tree_cell* start = cursor;
      check_shape(cursor, f.arg_types[i], depth + 1, leaf_depths);
      if (skip != nullptr) {
        // The skip counts the cells of the argument that follows, not the skip cell itself. For (g
        // (g t)) with a lazy g, the inner skip is 1 and the outer is 3: g, its skip cell and t.
        EXPECT_EQ(skip->skip, cursor - start);
      }
    }
  }

  static std::set<int> leaf_depths_of(const tree& t, int type) {
    std::set<int> depths;
    const tree_cell* cursor = t.cells;
    check_shape(cursor, type, 0, depths);
    // The walk must end exactly at the recorded cell count; stopping short or running past would
    // mean a misplaced skip or constant cell.
    EXPECT_EQ(cursor, t.cells + t.cell_count);
    return depths;
  }
};

// A set holding just the requested depth means that no branch ended early. At depth 0 the tree is
// a single terminal, and at greater depths the root must be a function.
TEST_F(Generate, FullPutsEveryTerminalAtTheDepth) {
  build_ant_app(layout(), false);
  for (int depth = 0; depth <= 4; ++depth) {
    for (int type = 0; type < 2; ++type) {
      for (int i = 0; i < 20; ++i) {
        const tree t = generated(generate_full, depth, type);
        EXPECT_EQ(leaf_depths_of(t, type), std::set<int>{depth});
        if (depth > 0) {
          EXPECT_NE(t.cells[0].node->arity, 0);
        }
      }
    }
  }
}

// Growing may stop at any level, so 300 trees are expected to show every depth from 0 to 2 and
// none beyond.
TEST_F(Generate, GrowStaysWithinTheDepth) {
  build_ant_app(layout(), false);
  std::set<int> depths_seen;
  int sensors_at_root = 0;
  for (int i = 0; i < 300; ++i) {
    const tree t = generated(generate_grow, 2, 1);
    const std::set<int> leaves = leaf_depths_of(t, 1);
    EXPECT_LE(*leaves.rbegin(), 2);
    depths_seen.insert(tree_depth(t.cells));
    sensors_at_root += t.cells[0].node->arity == 0;
  }
  EXPECT_EQ(depths_seen, (std::set<int>{0, 1, 2}));
  // Type 1 has 3 functions and 4 sensors. If all 7 are equally likely at the root, about 300 * 4 /
  // 7 = 171 trees are a lone sensor; the margin of 40 accepts 132 to 210.
  EXPECT_GT(sensors_at_root, 300 * 4 / 7 - 40);
  EXPECT_LT(sensors_at_root, 300 * 4 / 7 + 40);
}

// A second generator with the same seed repeats the draws by hand. The trees agree only if the
// run's generator started from that seed and made the same draws in the same order, so an added or
// reordered draw breaks this test.
TEST_F(Generate, DrawsAreExactlyTheDescribedOnes) {
  build_ant_app(layout(), false);
  const function_set& s = layout().sets[0];
  random_state expected;
  seed_random(expected, 1);
  // full at depth 1, type 0: one function draw from 3, then for each of its
  // arguments one terminal draw of the argument's type.
  const tree t = generated(generate_full, 1, 0);
  const function_def& root = s.typed_entries[0][random_int(expected, 3)];
  EXPECT_EQ(t.cells[0].node, &root);
  std::vector<const function_def*> leaves;
  for (int j = 0; j < root.arity; ++j) {
    const int type = root.arg_types[j];
    // Terminals follow the functions in a typed array, so the drawn number is offset by the
    // function count of that type.
    leaves.push_back(&s.typed_entries[type][s.typed_function_count[type] +
                                            random_int(expected, s.typed_terminal_count[type])]);
  }
  // Node 0 is the root, and at depth 1 every argument is a single node, so argument j is node j +
  // 1.
  for (int j = 0; j < root.arity; ++j) EXPECT_EQ(nth_node(t.cells, j + 1)->node, leaves[j]);
  // grow at depth 0: the draw of x, then the terminal draw.
  const tree g = generated(generate_grow, 0, 1);
  // This draw is made even at depth 0, where only a terminal can be placed; leaving it out would
  // shift every later number.
  random_double(expected);
  EXPECT_EQ(g.cells[0].node, &s.typed_entries[1][3 + random_int(expected, 4)]);
  // Equal next values show that both generators have made the same number of draws.
  EXPECT_EQ(random_double(run_random), random_double(expected));
  close_random(expected);
}

gp_value dummy(eval_context&, int, const call_argument*) { return 0; }

// The only tree that can be completed is the lone "t", so a full tree of depth 1 or more must
// fail, and so must anything of type 1.
TEST_F(Generate, ImpossibleTypesFailWithNothingAppended) {
  // Type 0 functions all need a type 1 argument, and type 1 has no entries.
  const function_def table[] = {
      {dummy, nullptr, nullptr, 1, "f", eager_function, -1, 0, 0, {1, 0, 0, 0}},
      {dummy, nullptr, nullptr, 2, "g", lazy_function, -1, 0, 0, {0, 1, 0, 0}},
      {dummy, nullptr, nullptr, 0, "t", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
  };
  build_single_set(layout(), table, 3, 0, "T");
  reset_space(storage().spaces[0]);
  // Takes one cell beforehand, so a failed call has to return the space to a used count of 1
  // rather than to 0.
  next_cell(storage().spaces[0])->skip = 99;  // something already in the space stays
  EXPECT_EQ(generate_full(storage().spaces[0], storage().constants, 1, layout().sets[0], 0), 1);
  EXPECT_EQ(storage().spaces[0].used, 1);
  EXPECT_EQ(generate_full(storage().spaces[0], storage().constants, 3, layout().sets[0], 0), 1);
  EXPECT_EQ(storage().spaces[0].used, 1);
  EXPECT_EQ(generate_full(storage().spaces[0], storage().constants, 0, layout().sets[0], 1), 1);
  EXPECT_EQ(generate_grow(storage().spaces[0], storage().constants, 2, layout().sets[0], 1), 1);
  EXPECT_EQ(storage().spaces[0].used, 1);
  int successes = 0;
  // At depth 1 growing succeeds when it places "t" and fails when it settles on functions, without
  // falling back to the terminal. Both outcomes must occur in 40 tries, adding one cell or none.
  for (int i = 0; i < 40; ++i) {
    const int before = storage().spaces[0].used;
    const int result =
        generate_grow(storage().spaces[0], storage().constants, 1, layout().sets[0], 0);
    successes += result == 0;
    EXPECT_EQ(storage().spaces[0].used, before + (result == 0 ? 1 : 0));
  }
  EXPECT_GT(successes, 0);
  EXPECT_LT(successes, 40);
}

// "f" needs a type 0 argument, but the only terminal is of type 1. Another "f" merely moves the
// problem one level down, so no depth can succeed.
TEST_F(Generate, FunctionsWithoutTerminalsFailAtEveryDepth) {
  const function_def table[] = {
      {dummy, nullptr, nullptr, 1, "f", eager_function, -1, 0, 0, {0, 0, 0, 0}},
      {dummy, nullptr, nullptr, 0, "t", normal_terminal, -1, 0, 1, {0, 0, 0, 0}},
  };
  build_single_set(layout(), table, 2, 0, "T");
  for (int depth = 0; depth < 5; ++depth) {
    reset_space(storage().spaces[0]);
    EXPECT_EQ(generate_full(storage().spaces[0], storage().constants, depth, layout().sets[0], 0),
              1);
    EXPECT_EQ(generate_grow(storage().spaces[0], storage().constants, depth, layout().sets[0], 0),
              1);
    EXPECT_EQ(storage().spaces[0].used, 0);
  }
}

// "f" needs type 1, and the only source of type 1 is "h", which needs type 1 again and has no
// terminal to end on. A first choice of "f" must therefore be undone and "g" tried in its place.
TEST_F(Generate, BacktracksToAFunctionThatCanBeCompleted) {
  // Only "g" (whose argument is of type 0) can be completed.
  const function_def table[] = {
      {dummy, nullptr, nullptr, 1, "f", eager_function, -1, 0, 0, {1, 0, 0, 0}},
      {dummy, nullptr, nullptr, 1, "g", lazy_function, -1, 0, 0, {0, 0, 0, 0}},
      {dummy, nullptr, nullptr, 1, "h", eager_function, -1, 0, 1, {1, 0, 0, 0}},
      {dummy, nullptr, nullptr, 0, "t", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
  };
  build_single_set(layout(), table, 4, 0, "T");
  for (int i = 0; i < 10; ++i) {
    const tree t = generated(generate_full, 3, 0);
    EXPECT_EQ(text_of(t.cells), " (g (g (g t)))");
    // Checking the cells as well as the text shows that abandoned attempts leave nothing behind.
    // Each level adds a function cell and a skip cell, so the skips read 5, 3 and 1 from the root.
    EXPECT_EQ(describe(t),
              (std::vector<std::string>{"g", "skip 5", "g", "skip 3", "g", "skip 1", "t"}));
  }
}

// "e" takes its arity from the single argument terminal of the called set, and its argument is of
// type 1. Only "b" fits there; "t" has the wrong type even though it is a terminal of the same
// set.
TEST_F(Generate, EvalFunctionsKeepTheirArgumentTypes) {
  function_def caller[] = {
      {nullptr, nullptr, nullptr, -1, "e", eager_eval, 1, 0, 0, {1, 0, 0, 0}},
      {dummy, nullptr, nullptr, 0, "t", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
      {dummy, nullptr, nullptr, 0, "b", normal_terminal, -1, 0, 1, {0, 0, 0, 0}},
  };
  function_def called[] = {
      {nullptr, nullptr, nullptr, 0, "a0", argument_terminal, 0, 0, 1, {0, 0, 0, 0}},
  };
  build_caller_and_called(layout(), caller, 3, called, 1, 1);
  EXPECT_EQ(text_of(generated(generate_full, 1, 0).cells), " (e b)");
}

// A single node is what depth 0 gives, so negative depths produce a tree instead of a failure.
TEST_F(Generate, NegativeDepthIsTakenAsZero) {
  build_ant_app(layout(), false);
  EXPECT_EQ(generated(generate_full, -3, 0).node_count, 1);
  EXPECT_EQ(generated(generate_grow, -1, 0).node_count, 1);
}

TEST_F(Generate, ConstantsAreCreatedForEachPlacedTerminal) {
  build_constant_app(layout());
  const tree t = generated(generate_full, 4, 0);
  int constants = 0;
  // The loop has no bound of its own: nth_terminal() returns null once the tree's terminals run
  // out.
  for (int i = 0;; ++i) {
    const tree_cell* leaf = nth_terminal(t.cells, i);
    if (leaf == nullptr) break;
    if (leaf->node->ephem_gen == nullptr) continue;
    ++constants;
    EXPECT_EQ(leaf[1].constant->function, leaf->node);
    // Generating a tree does not count as a reference to its constants, so the count is still 0
    // here.
    EXPECT_EQ(leaf[1].constant->refcount, 0);
  }
  // Exactly one block is handed out per constant placed. The check after it makes sure the tree
  // held at least one, so that the comparison is not merely 0 with 0.
  EXPECT_EQ(storage().constants.handed_out, constants);
  EXPECT_GT(constants, 0);
}

}  // namespace
}  // namespace vorlo::testing
