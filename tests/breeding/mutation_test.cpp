// The mutation operator: its options, its draws in their order, the new
// subtrees it grows, and the limits its children keep.
#include "kernel/breeding/mutation.h"

#include <set>
#include <string>
#include <vector>

#include "kernel/programs/erc.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/walkers.h"
#include "kernel/services/random.h"
#include "tests/breeding/breeding_fixture.h"

namespace vorlo::breeding_test {
namespace {

// Both helpers below feed option text to the operator, as a breeding table does: one stops after
// parsing and looks at the messages, the other breeds a whole generation with the text.
class mutation_test : public breeding_fixture {
 protected:
  // The base set-up comes first and the setting after it. The replay in
  // DrawsComeInTheDescribedOrder has no draw for picking an operator, which fits
  // probabilistic_operators being 0.
  void SetUp() override {
    breeding_fixture::SetUp();
    set("probabilistic_operators", "0");
  }

  std::string parse(const char* options, int* errors) {
    return parse_messages(parse_mutation, options, errors);
  }

  // The operator name goes in front, so "select=random, depth=0" becomes "mutation, select=random,
  // depth=0". Callers give old_pop up here: they free only the returned population and don't touch
  // the old one again.
  population* mutate_generation(population* old_pop, const std::string& options) {
    return breed_with(old_pop, "mutation, " + options);
  }
};

struct option_case {
  const char* options;
  // The whole captured output is compared with this, so line ends count, including the blank line
  // after "bad depth range."
  const char* messages;
  int errors;
};

// Two trees are in use, so tree=(1, 0) has the right number of weights and tree=(1) too few.
// Parsing goes on after an error: in tree5=1 the name is refused, and its value "1" is then read
// as an option of its own, which makes two errors. Settings and method names are case-sensitive,
// so "On" and "Grow" are refused.
TEST_F(mutation_test, OptionMessages) {
  use_trees({0, 1});
  const option_case cases[] = {
      {"select=best, keep_trying=yes, num_times=0, internal=2, external=1, method=grow, "
       "depth=2-6, tree=(1, 0), tree1=3",
       "", 0},
      {"select=best, keep_trying=On",
       "ERROR: mutation: \"On\" is not a valid setting for \"keep_trying\".\n", 1},
      {"select=best, num_times=x",
       "ERROR: mutation: \"x\" is not a valid setting for \"num_times\".\n", 1},
      {"select=best, internal=-1", "ERROR: mutation: \"internal\" must be nonnegative.\n", 1},
      {"select=best, external=-2", "ERROR: mutation: \"external\" must be nonnegative.\n", 1},
      {"select=(champion)", "ERROR: mutation: \"champion\" is not a known selection method.\n", 1},
      {"select=best, method=Grow", "ERROR: mutation: \"Grow\" is not a known generation method.\n",
       1},
      {"select=best, depth=2:6", "ERROR: mutation: malformed depth string \"2:6\".\n", 1},
      {"select=best, depth=two", "ERROR: mutation: malformed depth string \"two\".\n", 1},
      {"select=best, depth=6-2", "ERROR: mutation: bad depth range.\n\n", 1},
      {"select=best, depth=-3", "ERROR: mutation: bad depth range.\n\n", 1},
      {"select=best, tree=(1)", "ERROR: mutation: wrong number of tree fields: \"1\".\n", 1},
      {"select=best, tree=(1, 2z)", "ERROR: mutation: \"2z\" is not a number.\n", 1},
      {"select=best, tree=(-1, 2)", "ERROR: mutation: tree weight \"-1\" must be nonnegative.\n",
       1},
      {"select=best, tree1=1e", "ERROR: mutation: \"1e\" is not a number.\n", 1},
      {"select=best, tree1a=1", "ERROR: mutation: unknown option \"tree1a\".\n", 1},
      {"select=best, tree5=1",
       "ERROR: mutation: \"tree5\" is out of range.\nERROR: mutation: unknown option \"1\".\n", 2},
      {"select=best, select2=best",
       "ERROR: mutation: unknown option \"select2\".\nERROR: mutation: unknown option \"best\".\n",
       2},
      {"select=best, depth", "ERROR: mutation: unknown option \"depth\".\n", 1},
      {"depth=5-1",
       "ERROR: mutation: no selection method specified.\nERROR: mutation: bad depth range.\n\n", 2},
  };
  for (const option_case& c : cases) {
    int errors = 0;
    EXPECT_EQ(parse(c.options, &errors), c.messages) << c.options;
    EXPECT_EQ(errors, c.errors) << c.options;
  }
}

TEST_F(mutation_test, OptionsAfterReading) {
  use_trees({0, 1, 0});
  struct expectation {
    const char* options;
    // With neither given they are 0.9 and 0.1. Giving one alone sets the other to 0: external=0.3
    // leaves internal at 0.
    double internal, external;
    // A single number fixes both ends, so depth=3 gives 3 to 3. depth=-1 stands for the default 0
    // to 4, while depth=-3 is refused in the test above.
    int depth_min, depth_max, method;
    // Running sums of the tree weights: (0.5, 0, 1) becomes 0.5, 0.5, 1.5, where the repeated sum
    // leaves the middle tree no share. Without weights each tree counts 1; tree2=4 alone puts the
    // others at 0.
    std::vector<double> cumulative;
  };
  const expectation cases[] = {
      {"select=best", 0.9, 0.1, 0, 4, generate_half_and_half, {1, 2, 3}},
      {"select=best, depth=-1, internal=1", 1, 0, 0, 4, generate_half_and_half, {1, 2, 3}},
      {"select=best, depth=3, external=0.3, method=full",
       0,
       0.3,
       3,
       3,
       generate_by_full,
       {1, 2, 3}},
      {"select=best, depth=2-6, method=grow, tree=(0.5, 0, 1)",
       0.9,
       0.1,
       2,
       6,
       generate_by_grow,
       {0.5, 0.5, 1.5}},
      {"select=best, tree2=4", 0.9, 0.1, 0, 4, generate_half_and_half, {0, 0, 4}},
  };
  for (const expectation& e : cases) {
    breed_phase phase;
    ASSERT_EQ(parse_mutation(e.options, layout, &phase, "breed[1].operator"), 0) << e.options;
    const auto& c = *static_cast<const mutation_context*>(phase.context);
    EXPECT_EQ(c.options.internal, e.internal) << e.options;
    EXPECT_EQ(c.options.external, e.external) << e.options;
    EXPECT_EQ(c.depth_min, e.depth_min) << e.options;
    EXPECT_EQ(c.depth_max, e.depth_max) << e.options;
    EXPECT_EQ(c.generation_method, e.method) << e.options;
    EXPECT_EQ(std::vector<double>(c.tree_cumulative.begin(), c.tree_cumulative.end()), e.cumulative)
        << e.options;
    EXPECT_EQ(c.tree_weight_total, e.cumulative.back()) << e.options;
    // c refers into this context, so it is freed only after the last check.
    phase.free_context(phase.context);
  }
}

// A second generator with the same seed repeats the operator's draws and works out each child by
// hand. The texts then show that the draws have the right meaning, and the draw compared at the
// end that there are neither more nor fewer of them.
TEST_F(mutation_test, DrawsComeInTheDescribedOrder) {
  use_trees({0});
  // With depth 0 each new subtree is one terminal of the point's type, drawn
  // with one random_int over the type's terminals; half_and_half draws its
  // choice first, and grow draws once more before the terminal.
  for (int seed = 1; seed <= 20; ++seed) {
    // Even seeds leave method out and so get the default, half_and_half; odd seeds ask for full.
    bool half_and_half = seed % 2 == 0;
    population* old_pop = make_population({{{"if p seq a b k"}, 1}, {{"seq if not q a b a"}, 2}});
    random_state replay;
    seed_random(replay, seed);
    std::vector<std::string> expected;
    // Two individuals mean two operator calls. Their children are worked out before the breeding,
    // because old_pop can't be read after it.
    for (int call = 0; call < 2; ++call) {
      random_double(replay);  // the tree
      const individual& parent = old_pop->individuals[random_int(replay, 2)];
      const tree& t = parent.trees[0];
      // The default 0.9 for internal decides between function and terminal points, and a second
      // draw picks among them. "if p seq a b k" has 2 functions and 4 terminals, so that draw runs
      // over 2 or 4.
      const tree_cell* point =
          random_double(replay) < 0.9
              ? nth_function(t.cells, random_int(replay, count_functions(t.cells)))
              : nth_terminal(t.cells, random_int(replay, count_terminals(t.cells)));
      // A range of one depth still costs a draw; leaving it out would shift all that follow.
      random_int(replay, 1);  // the depth
      // On odd seeds the short circuit keeps the choice from being drawn at all. Below 0.5 the
      // choice is grow, with its extra draw.
      if (half_and_half && random_double(replay) < 0.5) random_double(replay);
      int type = point->node->return_type;
      const function_set& set = layout.sets[0];
      // The entries of a type hold its functions first and its terminals after them. With 2
      // functions and 3 terminals, the draw lands on index 2, 3 or 4.
      const function_def* terminal =
          &set.typed_entries[type][set.typed_function_count[type] +
                                   random_int(replay, set.typed_terminal_count[type])];
      tree_cell replacement[2] = {};  // the terminal, and room for a constant
      replacement[0].node = terminal;
      expected.push_back(replaced_text(t, point, replacement));
    }
    // Seeded right before breeding, so that nothing drawn during the preparations can shift the
    // sequence.
    seed_random(run_random, seed);
    population* new_pop = mutate_generation(
        old_pop, half_and_half ? "select=random, depth=0" : "select=random, depth=0, method=full");
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(text_of(new_pop->individuals[i].trees[0]), expected[i]) << "seed " << seed;
      // This holds even when the terminal drawn equals the one it replaces: a child that passed
      // through mutation is evaluated anew.
      EXPECT_EQ(new_pop->individuals[i].needs_evaluation, 1);
    }
    EXPECT_EQ(random_double(run_random), random_double(replay)) << "seed " << seed;
    expect_exact_refcounts(*new_pop);
    free_population(new_pop);
    erc_collect(test_support::test_program_storage().constants);
  }
}

// In a tree of one node the root is the only possible point, even though the default options
// favour functions. The child is therefore the new subtree alone, and full puts every terminal at
// the requested depth.
TEST_F(mutation_test, OneNodeParentIsReplacedByAFullSubtreeOfTheRequestedDepth) {
  use_trees({0});
  population* pop = make_population(std::vector<individual_text>(30, {{"a"}, 1}));
  pop = mutate_generation(pop, "select=random, depth=3, method=full");
  for (int i = 0; i < pop->size; ++i) {
    const tree& t = pop->individuals[i].trees[0];
    EXPECT_TRUE(well_formed(t)) << text_of(t);
    for (int n = 0; n < count_terminals(t.cells); ++n)
      EXPECT_EQ(node_depth(t.cells, nth_terminal(t.cells, n)), 3) << text_of(t);
  }
  free_population(pop);
}

// full makes the tree as deep as the depth drawn, where grow could stop earlier. With 300 children
// over five depths, the chance of missing one is negligible.
TEST_F(mutation_test, DefaultDepthsRunFromZeroToFour) {
  use_trees({0});
  population* pop = make_population(std::vector<individual_text>(300, {{"b"}, 1}));
  pop = mutate_generation(pop, "select=random, method=full");
  std::set<int> depths;
  for (int i = 0; i < pop->size; ++i) depths.insert(tree_depth(pop->individuals[i].trees[0].cells));
  EXPECT_EQ(depths, (std::set<int>{0, 1, 2, 3, 4}));
  free_population(pop);
}

// Only terminals are chosen as points, so p, a and b are all hit in turn. A subtree put in place
// of p has to return a condition, or the tree is no longer well formed.
TEST_F(mutation_test, ConditionPointsGrowConditions) {
  use_trees({0});
  population* pop = make_population(std::vector<individual_text>(100, {{"if not p a b"}, 1}));
  pop = mutate_generation(pop, "select=random, internal=0, external=1, depth=1-3");
  for (int i = 0; i < pop->size; ++i)
    EXPECT_TRUE(well_formed(pop->individuals[i].trees[0])) << text_of(pop->individuals[i].trees[0]);
  free_population(pop);
}

TEST_F(mutation_test, ChildBreakingTheDepthLimitIsAnExactCopy) {
  use_trees({0});
  // The parent already has depth 1, and a full subtree of depth 2 at whichever point makes the
  // child deeper, so every attempt fails.
  layout.trees[0].max_depth = 1;
  population* pop = make_population(std::vector<individual_text>(20, {{"seq a k"}, 1}));
  for (int i = 0; i < pop->size; ++i) pop->individuals[i].flags = i % 2;
  pop = mutate_generation(pop, "select=random, depth=2, method=full, internal=0, external=0");
  for (int i = 0; i < pop->size; ++i) {
    const individual& child = pop->individuals[i];
    EXPECT_EQ(text_of(child.trees[0]), "seq a k");
    EXPECT_EQ(child.needs_evaluation, 0);
    // raw_fitness came along with the copy, and its parity leads back to the parent's index, which
    // set the flag above.
    EXPECT_EQ(child.flags, static_cast<int>(child.raw_fitness) % 2);  // the parent's flags
  }
  expect_exact_refcounts(*pop);
  free_population(pop);
}

// internal=1 leaves wrap and neg as points. At the root, depth 0 gives the single terminal z; at
// neg nothing can be grown, and the parent comes back whole.
TEST_F(mutation_test, SubtreeThatCannotBeGrownIsRejected) {
  use_trees({2});
  // neg needs a condition, and no condition fits in depth 0.
  population* pop = make_population(std::vector<individual_text>(40, {{"wrap neg z"}, 1}));
  pop = mutate_generation(pop, "select=random, depth=0, internal=1");
  std::set<std::string> seen;
  for (int i = 0; i < pop->size; ++i) seen.insert(text_of(pop->individuals[i].trees[0]));
  EXPECT_EQ(seen, (std::set<std::string>{"wrap neg z", "z"}));
  free_population(pop);
}

TEST_F(mutation_test, KeepTryingStopsAfterNumTimesAttempts) {
  use_trees({1});                 // without constants, so that 10000 attempts make none
  layout.trees[0].max_nodes = 0;  // no child can pass
  // Draws of one call: tree and pick, then point, depth and terminal per attempt.
  const int cases[][2] = {{4, 2 + 3 * 4}, {0, 2 + 3 * 10000}};
  // With num_times=4 one call makes 2 + 3 * 4 = 14 draws; 0 means up to 10000 attempts, so 30002.
  // The point costs one draw here because internal and external are both 0.
  for (const auto& c : cases) {
    std::string options =
        "select=random, internal=0, external=0, depth=0, method=full, "
        "keep_trying=on, num_times=" +
        std::to_string(c[0]);
    population* old_pop = make_population({{{"add x x"}, 1}});
    seed_random(run_random, 9);
    population* pop = mutate_generation(old_pop, options);
    expect_draws_since_seed(9, c[1]);
    EXPECT_EQ(text_of(pop->individuals[0].trees[0]), "add x x");
    free_population(pop);
  }
}

TEST_F(mutation_test, LimitsAlwaysHold) {
  use_trees({0, 1});
  layout.trees[0].max_depth = 4;
  layout.trees[0].max_nodes = 20;
  layout.trees[1].max_nodes = 9;
  // Below 20 + 9 = 29, so a child can keep both tree limits and still break this one.
  layout.individual_max_nodes = 26;
  expect_limits_hold({"mutation, select=random",
                      "mutation, select=(tournament, size=2), keep_trying=on, depth=1-5",
                      "mutation, select=random, method=full, depth=2-4, tree=(1, 1)"});
}

}  // namespace
}  // namespace vorlo::breeding_test
