// The crossover operator: its options, its draws in their order, the choice
// of parents, trees and points, and the limits its children keep.
#include "kernel/breeding/crossover.h"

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

// Tests crossover from two sides. Some tests call the option parser directly and check its
// messages or the context it fills; the others breed a generation and inspect the children. The
// draw tests predict the result: they run a second generator from the same seed through the
// expected choices, build the children's texts from the old population, and only then reseed
// run_random and breed. That order matters because breeding uses up the old population. Comparing
// the next number of both generators afterwards shows that no draw was added or lost.
class crossover_test : public breeding_fixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because it initializes the parameters that the next line adds
    // to.
    breeding_fixture::SetUp();
    set("probabilistic_operators", "0");
  }

  // Parses `options`; returns the messages written and stores the error count.
  std::string parse(const char* options, int* errors) {
    return parse_messages(parse_crossover, options, errors);
  }
};

struct option_case {
  const char* options;
  const char* messages;
};

TEST_F(crossover_test, OptionMessages) {
  // Two trees, so a tree list needs exactly two weights and tree2 is the first index out of range.
  use_trees({0, 1});
  const option_case cases[] = {
      {"select=(tournament, size=7), select2=fitness, keep_trying=on, num_times=3, "
       "internal=0.5, external=0.5, tree=(1, 2), tree1=0.5",
       ""},
      {"select=best, keep_trying=maybe",
       "ERROR: crossover: \"maybe\" is not a valid setting for \"keep_trying\".\n"},
      {"select=best, num_times=-1",
       "ERROR: crossover: \"-1\" is not a valid setting for \"num_times\".\n"},
      {"select=best, num_times=2.5",
       "ERROR: crossover: \"2.5\" is not a valid setting for \"num_times\".\n"},
      {"select=best, internal=-0.1", "ERROR: crossover: \"internal\" must be nonnegative.\n"},
      {"select=best, external=-1", "ERROR: crossover: \"external\" must be nonnegative.\n"},
      {"select=champion", "ERROR: crossover: \"champion\" is not a known selection method.\n"},
      {"select2=(champion, size=2), select=best",
       "ERROR: crossover: \"champion,size=2\" is not a known selection method.\n"},
      {"select=best, tree=(1, 2, 3)",
       "ERROR: crossover: wrong number of tree fields: \"1,2,3\".\n"},
      {"select=best, tree=1", "ERROR: crossover: wrong number of tree fields: \"1\".\n"},
      {"select=best, tree=(1x, y)",
       "ERROR: crossover: \"1x\" is not a number.\nERROR: crossover: \"y\" is not a number.\n"},
      {"select=best, tree=(1, -2)", "ERROR: crossover: tree weight \"-2\" must be nonnegative.\n"},
      {"select=best, tree0=abc", "ERROR: crossover: \"abc\" is not a number.\n"},
      {"select=best, tree0x=1", "ERROR: crossover: unknown option \"tree0x\".\n"},
      {"select=best, tree2=1",
       "ERROR: crossover: \"tree2\" is out of range.\nERROR: crossover: unknown option \"1\".\n"},
      {"select=best, tree-1=1",
       "ERROR: crossover: \"tree-1\" is out of range.\nERROR: crossover: unknown option \"1\".\n"},
      {"select=best, treetop=1",
       "ERROR: crossover: unknown option \"treetop\".\nERROR: crossover: unknown option \"1\".\n"},
      {"select=best, keep_trying", "ERROR: crossover: unknown option \"keep_trying\".\n"},
      {"", "ERROR: crossover: no selection method specified.\n"},
      {"select2=best", "ERROR: crossover: no selection method specified.\n"},
  };
  for (const option_case& c : cases) {
    int errors = 0;
    std::string expected = c.messages;
    EXPECT_EQ(parse(c.options, &errors), expected) << c.options;
    // Each message ends in one newline, so the expected error count is read off the text:
    // "tree=(1x, y)" has two lines and must count two errors.
    int lines = 0;
    for (char ch : expected) lines += ch == '\n';
    EXPECT_EQ(errors, lines) << c.options;
  }
}

TEST_F(crossover_test, OptionsAfterReading) {
  // Trees 0 and 2 share set 0 and tree 1 uses set 1. The expected set weights are running sums
  // over the sets: with the default weight 1 per tree, set 0 has 2 and set 1 adds 1, giving 2, 3,
  // and a last 3 for set 2, which has no tree.
  use_trees({0, 1, 0});
  struct expectation {
    const char* options;
    double internal, external;
    std::vector<double> set_weights;
    const char* select;
    const char* select2;  // null: shared with select
  };
  // Naming only one of internal and external makes the other 0. In the same way, naming one tree
  // weight zeroes the rest, so tree1=2 gives 0, 2, 2. With select given twice, the last one is
  // select and the earlier one becomes select2.
  const expectation cases[] = {
      {"select=best", 0.9, 0.1, {2, 3, 3}, "best", nullptr},
      {"select=best, internal=1", 1, 0, {2, 3, 3}, "best", nullptr},
      {"external=0.5, select=best", 0, 0.5, {2, 3, 3}, "best", nullptr},
      {"select=best, tree=(1, 2, 3)", 0.9, 0.1, {4, 6, 6}, "best", nullptr},
      {"select=best, tree1=2", 0.9, 0.1, {0, 2, 2}, "best", nullptr},
      {"select=fitness, select=tournament", 0.9, 0.1, {2, 3, 3}, "tournament", "fitness"},
      {"select=best, select2=worst, select2=random", 0.9, 0.1, {2, 3, 3}, "best", "random"},
  };
  for (const expectation& e : cases) {
    breed_phase phase;
    ASSERT_EQ(parse_crossover(e.options, layout, &phase, "breed[1].operator"), 0) << e.options;
    const auto& c = *static_cast<const crossover_context*>(phase.context);
    EXPECT_EQ(c.options.internal, e.internal) << e.options;
    EXPECT_EQ(c.options.external, e.external) << e.options;
    EXPECT_EQ(std::vector<double>(c.function_set_weights.begin(), c.function_set_weights.end()),
              e.set_weights)
        << e.options;
    EXPECT_EQ(c.select_text, e.select) << e.options;
    EXPECT_EQ(c.select2_separate, e.select2 != nullptr) << e.options;
    if (e.select2 != nullptr) {
      EXPECT_EQ(c.select2_text, e.select2) << e.options;
    }
    phase.free_context(phase.context);
  }
}

// The point a crossover draws from `r` in `t` with the default weights.
const tree_cell* replay_point(random_state& r, const tree& t) {
  // A one-node tree still uses up one draw, although random_int(r, 1) can only give 0. Larger
  // trees use two: one for the kind of point and one for the node.
  if (t.node_count == 1) return nth_node(t.cells, random_int(r, 1));
  // The default weights 0.9 and 0.1 sum to 1, so the draw is compared with 0.9 directly. In "if p
  // seq a b k" the choice is then among 2 functions or 4 terminals.
  if (random_double(r) < 0.9) return nth_function(t.cells, random_int(r, count_functions(t.cells)));
  return nth_terminal(t.cells, random_int(r, count_terminals(t.cells)));
}

TEST_F(crossover_test, DrawsComeInTheDescribedOrder) {
  use_trees({0});
  // Over several seeds the calls meet one-node parents, type mismatches and
  // both kinds of point.
  for (int seed = 1; seed <= 20; ++seed) {
    population* old_pop =
        make_population({{{"if p seq a b k"}, 1}, {{"seq if not q a b a"}, 2}, {{"a"}, 3}});
    // Replay the draws of the two calls (the second has one slot left).
    random_state replay;
    seed_random(replay, seed);
    std::vector<std::string> expected;
    std::vector<double> parents;
    // Three slots take two calls: the first writes two children, the second only one.
    for (int call = 0; call < 2; ++call) {
      // These draws are made even though there is just one tree to choose from, so the replay must
      // spend them as well.
      for (int i = 0; i < 3; ++i) random_double(replay);  // function set, tree 1, tree 2
      const individual& p1 = old_pop->individuals[random_int(replay, 3)];
      const individual& p2 = old_pop->individuals[random_int(replay, 3)];
      const tree_cell* point1 = replay_point(replay, p1.trees[0]);
      const tree_cell* point2 = replay_point(replay, p2.trees[0]);
      bool same_type = point1->node->return_type == point2->node->return_type;
      // Points of different types cannot be swapped, and the child is then an unchanged copy of
      // its parent.
      expected.push_back(same_type ? replaced_text(p1.trees[0], point1, point2)
                                   : text_of(p1.trees[0]));
      // A child keeps the raw fitness of the parent it was copied from, which is that parent's
      // index.
      parents.push_back(p1.raw_fitness);
      if (call == 0) {
        expected.push_back(same_type ? replaced_text(p2.trees[0], point2, point1)
                                     : text_of(p2.trees[0]));
        parents.push_back(p2.raw_fitness);
      }
    }
    // Restarts the program's generator at the point where the replay started; the replay is
    // finished and needs no more of the old population.
    seed_random(run_random, seed);
    population* new_pop = breed_with(old_pop, "crossover, select=random");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(text_of(new_pop->individuals[i].trees[0]), expected[i]) << "seed " << seed;
      EXPECT_EQ(new_pop->individuals[i].raw_fitness, parents[i]) << "seed " << seed;
    }
    // Equal next numbers show that breeding made exactly as many draws as the replay, which the
    // children's texts alone would not prove.
    EXPECT_EQ(random_double(run_random), random_double(replay)) << "seed " << seed;
    expect_exact_refcounts(*new_pop);
    free_population(new_pop);
    erc_collect(test_support::test_program_storage().constants);
  }
}

// The tree a crossover draws from `r` with cumulative tree weights `scratch`.
int replay_tree(random_state& r, const std::vector<double>& scratch) {
  // Takes the first tree whose running sum is strictly greater than x. With sums 1, 1, 4 an x of
  // 0.5 gives tree 0 and an x of 1 gives tree 2; tree 1 adds no weight and cannot be chosen. The
  // bound on t keeps the last tree if x reaches the total.
  double x = random_double(r) * scratch.back();
  int t = 0;
  while (t + 1 < static_cast<int>(scratch.size()) && !(scratch[t] > x)) ++t;
  return t;
}

TEST_F(crossover_test, DrawsWithSeveralTreesLimitsAndRetries) {
  // Trees 0 and 2 share function set 0, tree 1 has set 1; weights 1, 2, 3.
  use_trees({0, 1, 0});
  layout.trees[0].max_nodes = 6;
  layout.trees[2].max_depth = 2;
  layout.individual_max_nodes = 12;
  // Running sums over the trees, where a tree of the other set adds 0: set 0 has weights 1, 0, 3
  // and set 1 has 0, 2, 0.
  const std::vector<double> scratch_of_set[2] = {{1, 1, 4}, {0, 2, 2}};
  int changed = 0, copied = 0, second_set = 0;  // the seeds must meet all of these
  for (int seed = 1; seed <= 30; ++seed) {
    // The first two individuals already have 12 nodes, the individual limit, so any swap that
    // enlarges them is rejected; the third has only 5 and leaves room for accepted ones.
    population* old_pop = make_population({{{"if p seq a b a", "add x x", "seq a b"}, 1},
                                           {{"a", "add add x x x", "if q a seq b a"}, 2},
                                           {{"seq b a", "x", "a"}, 3}});
    random_state replay;
    seed_random(replay, seed);
    std::vector<std::string> expected;  // tree texts of the three children
    for (int call = 0; call < 2; ++call) {
      // The weights total 6, of which set 0 holds 4.
      int set = random_double(replay) * 6 < 4 ? 0 : 1;
      second_set += set;
      // The two trees are drawn separately within one function set, so a subtree may move between
      // trees 0 and 2, which have different limits.
      int t1 = replay_tree(replay, scratch_of_set[set]);
      int t2 = replay_tree(replay, scratch_of_set[set]);
      const individual& p1 = old_pop->individuals[random_int(replay, 3)];
      const individual& p2 = old_pop->individuals[random_int(replay, 3)];
      const tree& tree1 = p1.trees[t1];
      const tree& tree2 = p2.trees[t2];
      const tree_cell* point1 = nullptr;
      const tree_cell* point2 = nullptr;
      bool reject1 = false;
      bool reject2 = false;
      // Parents and trees stay fixed for the call; only the points are drawn again. With
      // num_times=2 the first attempt may be retried and the second is final.
      for (int attempts = 1;; ++attempts) {
        bool retry = attempts < 2;
        point1 = replay_point(replay, tree1);
        point2 = replay_point(replay, tree2);
        reject1 = reject2 = point1->node->return_type != point2->node->return_type;
        if (reject1 && retry) continue;
        if (reject1) break;
        // Swapping the 3-node "seq a b" in a 6-node tree for a single terminal gives 6 - 3 + 1 = 4
        // nodes.
        int size1 = tree1.node_count - count_nodes(point1) + count_nodes(point2);
        int size2 = tree2.node_count - count_nodes(point2) + count_nodes(point1);
        auto breaks = [this](int t, int size, int depth) {
          const tree_spec& info = layout.trees[t];
          if (info.max_nodes >= 0 && size > info.max_nodes) return true;
          return info.max_depth >= 0 && depth > info.max_depth;
        };
        // The new depth is measured only along the path to the inserted subtree, because the rest
        // of the parent tree already keeps the limit. A child answers to the limits of the tree it
        // stands in, not of the tree its new subtree came from.
        reject1 = breaks(t1, size1, tree_depth(point2) + node_depth(tree1.cells, point1));
        if (reject1 && retry) continue;
        reject2 = breaks(t2, size2, tree_depth(point1) + node_depth(tree2.cells, point2));
        if (reject2 && retry) continue;
        int total1 = size1 - tree1.node_count + individual_size(layout, p1);
        int total2 = size2 - tree2.node_count + individual_size(layout, p2);
        // Or-ing keeps a rejection found earlier. On the final attempt the two children are judged
        // apart, so one may be changed while the other is a copy.
        reject1 |= total1 > layout.individual_max_nodes;
        reject2 |= total2 > layout.individual_max_nodes;
        if ((reject1 || reject2) && retry) continue;
        break;
      }
      // Appends the texts of all trees of one child; at most one of them differs from the parent.
      auto child = [&](const individual& parent, int t, bool reject, const tree_cell* point,
                       const tree_cell* replacement) {
        (reject ? copied : changed) += 1;
        for (int u = 0; u < layout.tree_count; ++u)
          expected.push_back(u == t && !reject ? replaced_text(parent.trees[u], point, replacement)
                                               : text_of(parent.trees[u]));
      };
      child(p1, t1, reject1, point1, point2);
      // The second call has no slot for its second child, yet that child's limits were still
      // checked above and could cause a retry.
      if (call == 0) child(p2, t2, reject2, point2, point1);
    }
    seed_random(run_random, seed);
    population* new_pop = breed_with(
        old_pop, "crossover, select=random, tree=(1, 2, 3), keep_trying=on, num_times=2");
    for (int i = 0; i < 3; ++i)
      for (int u = 0; u < layout.tree_count; ++u)
        EXPECT_EQ(text_of(new_pop->individuals[i].trees[u]), expected[i * layout.tree_count + u])
            << "seed " << seed << " child " << i << " tree " << u;
    EXPECT_EQ(random_double(run_random), random_double(replay)) << "seed " << seed;
    expect_within_limits(*new_pop);
    free_population(new_pop);
  }
  // Guards the test itself: with other seeds or limits it could pass without ever meeting one of
  // these cases.
  EXPECT_GT(changed, 0);
  EXPECT_GT(copied, 0);
  EXPECT_GT(second_set, 0);
}

TEST_F(crossover_test, BestWithoutSelect2TakesSuccessiveRanks) {
  use_trees({0});
  struct expectation {
    const char* options;
    std::vector<double> parents;  // raw fitness (old index) of each child's parent
  };
  // Index 5 has the highest adjusted fitness. Without select2 both parents come from one selector,
  // which moves on a rank at each pick: 5, 4, 3 and so on. A separate select2 keeps its own place,
  // so each rank appears twice. In the last case the earlier "worst" serves as select2 and
  // alternates with "best".
  const expectation cases[] = {
      {"crossover, select=best", {5, 4, 3, 2, 1, 0}},
      {"crossover, select=best, select2=best", {5, 5, 4, 4, 3, 3}},
      {"crossover, select=worst, select=best", {5, 0, 4, 1, 3, 2}},
  };
  for (const expectation& e : cases) {
    std::vector<individual_text> texts;
    for (int i = 0; i < 6; ++i) texts.push_back({{"seq a b"}, i + 1.0});
    population* new_pop = breed_with(make_population(texts), e.options);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(new_pop->individuals[i].raw_fitness, e.parents[i]) << e.options << " child " << i;
    free_population(new_pop);
  }
}

TEST_F(crossover_test, ChildrenAreWellTypedAndCopiesWhenPointTypesDiffer) {
  use_trees({0});
  // Only terminal points: p is a condition, a and b are actions.
  population* pop = make_population(std::vector<individual_text>(40, {{"if p a b"}, 1}));
  // Giving only external leaves internal at 0, so the points are p, a or b and never the root.
  pop = breed_with(pop, "crossover, select=random, external=1");
  std::set<std::string> seen;
  for (int i = 0; i < pop->size; ++i) {
    const individual& child = pop->individuals[i];
    std::string text = text_of(child.trees[0]);
    EXPECT_TRUE(well_formed(child.trees[0])) << text;
    seen.insert(text);
  }
  // Swaps of a condition with an action leave both parents unchanged; swaps
  // of a with b give the two mixed children.
  EXPECT_EQ(seen, (std::set<std::string>{"if p a b", "if p a a", "if p b b"}));
  free_population(pop);
}

TEST_F(crossover_test, TreeWeightsChooseTheTreeOfBothParents) {
  use_trees({0, 1});
  std::vector<individual_text> texts;
  for (int i = 0; i < 20; ++i)
    texts.push_back({{"seq a b", i % 2 ? "add x x" : "add add x x x"}, 1});
  // Weight 0 for tree 0 leaves set 0 with no weight, so both parents must swap within tree 1 and
  // tree 0 is copied as it is.
  population* pop = breed_with(make_population(texts), "crossover, select=random, tree=(0, 1)");
  for (int i = 0; i < pop->size; ++i) {
    EXPECT_EQ(text_of(pop->individuals[i].trees[0]), "seq a b");
    EXPECT_TRUE(well_formed(pop->individuals[i].trees[1]));
  }
  free_population(pop);
}

TEST_F(crossover_test, OneSlotLeftWritesOnlyTheFirstChild) {
  use_trees({0});
  // With one individual both parents are the same, and the population is full after the first
  // child.
  population* pop = breed_with(make_population({{{"seq a b"}, 1}}), "crossover, select=best");
  EXPECT_EQ(pop->next, 1);
  free_population(pop);
}

TEST_F(crossover_test, KeepTryingStopsAfterNumTimesAttempts) {
  use_trees({0});
  // Even the smallest tree has one node, so each attempt breaks this limit.
  layout.trees[0].max_nodes = 0;  // no swap can pass
  // Draws of one call: 3 for the trees, 2 picks, then 2 per attempt.
  const int cases[][2] = {{3, 5 + 2 * 3}, {0, 5 + 2 * 10000}};
  for (const auto& c : cases) {
    std::string options =
        "crossover, select=random, internal=0, external=0, keep_trying=on, num_times=" +
        std::to_string(c[0]);
    population* old_pop = make_population({{{"seq a b"}, 1}});
    seed_random(run_random, 3);
    population* pop = breed_with(old_pop, options);
    expect_draws_since_seed(3, c[1]);
    EXPECT_EQ(text_of(pop->individuals[0].trees[0]), "seq a b");
    // The rejected child is an exact copy, so its fitness still holds and it is not marked for
    // evaluation.
    EXPECT_EQ(pop->individuals[0].needs_evaluation, 0);
    free_population(pop);
  }
}

TEST_F(crossover_test, LimitsAlwaysHold) {
  // Both trees use set 0 but have different limits, so subtrees can cross between them and must be
  // checked against the tree they enter.
  use_trees({0, 0});
  layout.trees[0].max_depth = 4;
  layout.trees[0].max_nodes = 25;
  layout.trees[1].max_depth = 3;
  layout.individual_max_nodes = 40;
  expect_limits_hold({"crossover, select=random",
                      "crossover, select=(tournament, size=3), keep_trying=on",
                      "crossover, select=random, internal=0, external=0, tree=(1, 3)"});
}

}  // namespace
}  // namespace vorlo::breeding_test
