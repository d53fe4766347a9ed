// Initial populations: depth ranges, methods, limits, the duplicate check,
// "load" files, every set-up error, and the exact order of random draws held
// against a reference written from the rules alone.
#include "kernel/population/initial.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/population/test_set.h"

namespace vorlo::testing {
namespace {

// Most tests here put settings in place with build, run create, and inspect the finished trees or
// the fatal message. The populations come back in an owning pointer that releases them with
// free_subpop_set. Settings are often changed between two calls of create, which therefore has to
// read them afresh. The last part replays generation in reference_initial: both sides start from
// the same seed but draw from separate generators, so one draw more or fewer on either side shifts
// whatever follows and shows up as a different node list or a different count of generated trees.
struct subpops_deleter {
  void operator()(subpop_set* s) const { free_subpop_set(s); }
};
using subpops_ptr = std::unique_ptr<subpop_set, subpops_deleter>;

subpops_ptr create(const program_layout& layout, program_storage& storage) {
  return subpops_ptr(create_initial_populations(layout, storage));
}

const population& first(const subpops_ptr& s) { return *s->populations[0]; }

// Every terminal of the tree lies at the given depth.
bool is_full(const tree& t, int depth) {
  // A lone terminal lies at depth 0, so a one-node tree is full at depth 0 and at no other depth.
  for (int n = 0; n < count_terminals(t.cells); ++n)
    if (node_depth(t.cells, nth_terminal(t.cells, n)) != depth) return false;
  return true;
}

bool identical(const program_layout& layout, const individual& a, const individual& b) {
  for (int t = 0; t < layout.tree_count; ++t)
    if (!same_cells(a.trees[t], b.trees[t])) return false;
  return true;
}

bool has_identical_pair(const program_layout& layout, const population& p) {
  // Taking j below i compares each pair once and no individual with itself; 300 individuals make
  // 44850 comparisons.
  for (int i = 0; i < p.size; ++i)
    for (int j = 0; j < i; ++j)
      if (identical(layout, p.individuals[i], p.individuals[j])) return true;
  return false;
}

struct depth_case {
  const char* range;
  const char* method;
  // The depths a finished tree may have, not the ends of the setting: grow may put a terminal at
  // the root, so its rows have low 0 even where the setting starts at 2.
  int low, high;
  bool every_depth_appears;
};

// Shown by what it stands for, in failure messages and case lists.
void PrintTo(const depth_case& c, std::ostream* out) { *out << c.range << " " << c.method; }

class DepthRanges : public PopulationTest, public ::testing::WithParamInterface<depth_case> {};

TEST_P(DepthRanges, TreesStayWithinTheRange) {
  const depth_case& c = GetParam();
  build(1, {{"pop_size", "200"}, {"init.depth", c.range}, {"init.method", c.method}});
  subpops_ptr s = create(layout(), storage());
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    const tree& t = first(s).individuals[i].trees[0];
    int depth = tree_depth(t.cells);
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address. Only full trees have to reach the lower end.
    EXPECT_GE(depth, c.method == std::string("full") ? c.low : 0);
    EXPECT_LE(depth, c.high);
    if (c.method == std::string("full")) {
      EXPECT_TRUE(is_full(t, depth));
    }
    seen.insert(depth);
  }
  if (c.every_depth_appears) {
    // With the bounds checked above, the number of different depths is enough to show that none is
    // absent: "2-6" needs 6 - 2 + 1 = 5 of them.
    EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low + 1);
  }
}

// The row " 1-+3" fixes that a leading blank and a plus sign are accepted in front of a number and
// read as 1 to 3.
INSTANTIATE_TEST_SUITE_P(
    Init, DepthRanges,
    ::testing::Values(depth_case{"4", "full", 4, 4, true}, depth_case{"2-6", "full", 2, 6, true},
                      depth_case{" 1-+3", "full", 1, 3, true}, depth_case{"3", "grow", 0, 3, false},
                      depth_case{"2-6", "half_and_half", 0, 6, false}),
    [](const auto& info) {
      return test_support::case_name(std::string(info.param.range) + " " + info.param.method);
    });

class MalformedDepth : public PopulationTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MalformedDepth, IsFatal) {
  build(2, {{"pop_size", "10"}, {"init.tree[1].depth", GetParam()}});
  EXPECT_FATAL(create(layout(), storage()), "\"init.tree[1].depth\" is malformed.");
}

// Blanks around the hyphen are refused, although one before the first number is not. In
// "0-2147483647" both ends fit a 32-bit int, but the number of depths, 2147483648, does not.
INSTANTIATE_TEST_SUITE_P(Init, MalformedDepth,
                         ::testing::Values("6-2", "2 - 6", "2-", "two", "2-6x", "-1", "99999999999",
                                           "0-2147483647"),
                         [](const auto& info) { return test_support::case_name(info.param); });

// The bad text stands in the general setting, yet the message names the setting of the tree that
// was being set up.
TEST_F(PopulationTest, MalformedGeneralDepthNamesTheTree) {
  build(1, {{"pop_size", "10"}, {"init.depth", "3-x"}});
  EXPECT_FATAL(create(layout(), storage()), "\"init.tree[0].depth\" is malformed.");
}

TEST_F(PopulationTest, MissingDepthAndMethodAreFatal) {
  build(1, {{"pop_size", "10"}});
  delete_parameter("init.depth");
  EXPECT_FATAL(create(layout(), storage()), "\"init.tree[0].depth\" must be specified.");
  // The depth has to be valid again before the method is removed, or the first error would come up
  // once more and hide the second.
  set_parameters({{"init.depth", "2"}});
  delete_parameter("init.method");
  EXPECT_FATAL(create(layout(), storage()), "\"init.tree[0].method\" must be set.");
}

TEST_F(PopulationTest, MethodsAreMatchedExactly) {
  build(1, {{"pop_size", "10"}});
  // Each name differs from a known one by case, a trailing blank or missing underscores, or is
  // empty, so neither trimming nor case folding may creep into the lookup.
  for (const char* method : {"Grow", "full ", "halfandhalf", ""}) {
    set_parameters({{"init.method", method}});
    EXPECT_FATAL(create(layout(), storage()), std::string("\"init.tree[0].method\": \"") + method +
                                                  "\" is not a known generation method.");
  }
}

TEST_F(PopulationTest, PerTreeMethodOverridesTheGeneralOne) {
  build(2, {{"pop_size", "100"},
            {"init.method", "grow"},
            {"init.tree[1].method", "full"},
            {"init.depth", "3"}});
  subpops_ptr s = create(layout(), storage());
  // Grow may produce a full tree by chance, so a single tree of the hundred that is not full is
  // enough to show that tree 0 kept the general method.
  bool some_tree_0_not_full = false;
  for (int i = 0; i < 100; ++i) {
    const individual& ind = first(s).individuals[i];
    EXPECT_TRUE(is_full(ind.trees[1], 3));
    EXPECT_EQ(tree_depth(ind.trees[1].cells), 3);
    some_tree_0_not_full |= !is_full(ind.trees[0], 3);
  }
  EXPECT_TRUE(some_tree_0_not_full);
}

TEST_F(PopulationTest, IndividualsAreDistinctAndWithinTheLimits) {
  // The 30 nodes are for both trees of an individual together, while the 9 bind tree 1 alone, so
  // the two limits are checked on different figures below.
  build(2,
        {{"pop_size", "300"}, {"max_nodes", "30"}, {"tree[1].max_nodes", "9"}, {"max_depth", "4"}});
  subpops_ptr s = create(layout(), storage());
  EXPECT_FALSE(has_identical_pair(layout(), first(s)));
  for (int i = 0; i < 300; ++i) {
    const individual& ind = first(s).individuals[i];
    EXPECT_LE(individual_size(layout(), ind), 30);
    EXPECT_LE(ind.trees[1].node_count, 9);
    EXPECT_LE(individual_depth(layout(), ind), 4);
    EXPECT_EQ(ind.needs_evaluation, 1);
    EXPECT_EQ(ind.flags, 0);
  }
}

TEST_F(PopulationTest, TooFewDistinctTreesGiveUp) {
  // Full trees of depth 0 are single terminals, and without the constant only x and y remain. The
  // third place can never be filled, so the attempts must run out.
  build(1, {{"pop_size", "3"}, {"init.method", "full"}, {"init.depth", "0"}, {"app.use_c", "0"}});
  EXPECT_FATAL(create(layout(), storage()),
               "The last 100 trees generated have been bad.  Giving up.");
  set_parameters({{"init.random_attempts", "7"}});
  EXPECT_FATAL(create(layout(), storage()),
               "The last 7 trees generated have been bad.  Giving up.");
}

TEST_F(PopulationTest, IgnoringLimitsAllowsDuplicatesAndLargeIndividuals) {
  // Four possible trees, so sixteen possible individuals for twenty places.
  build(2, {{"pop_size", "20"},
            {"init.method", "full"},
            {"init.depth", "0-1"},
            {"app.use_c", "0"},
            {"app.use_ifz", "0"},
            {"app.use_add", "0"},
            {"max_nodes", "1"}});
  // Values that read like a refusal switch the limits off as well: what counts is that the setting
  // is there.
  for (const char* value : {"0", "false", "yes"}) {
    set_parameters({{"init.ignore_limits", value}});
    subpops_ptr s = create(layout(), storage());
    // Twenty places and sixteen possible individuals force a repeat, so this holds for whatever
    // the generator draws.
    EXPECT_TRUE(has_identical_pair(layout(), first(s)));
    // Two trees have at least two nodes, so each individual here is over the max_nodes of 1 and is
    // kept all the same.
    for (int i = 0; i < 20; ++i) EXPECT_GE(individual_size(layout(), first(s).individuals[i]), 2);
  }
}

TEST_F(PopulationTest, ADuplicateCostsOneAttemptMore) {
  // Two possible individuals, x and y, and two attempts: a second individual
  // that repeats the first uses both attempts up at once.
  build(1, {{"pop_size", "2"},
            {"init.method", "full"},
            {"init.depth", "0"},
            {"app.use_c", "0"},
            {"init.random_attempts", "2"}});
  // Collects which of the two outcomes the seeds produced, so that the test can show at its end
  // that both branches ran.
  std::set<bool> outcomes;
  for (int seed = 1; seed <= 8; ++seed) {
    random_state replay;
    seed_random(replay, seed);
    auto terminal = [&] { return random_int(replay, 1) + random_int(replay, 2); };
    // Accepting the first individual restores the budget to 2. Generating a repeat leaves 1 and
    // its rejection takes that too, which ends the run. If a repeat cost only its own generation,
    // one more tree could be drawn and the run might succeed.
    const bool repeats = terminal() == terminal();
    outcomes.insert(repeats);
    // The replay has its own state, so the shared generator must start from the same seed for
    // create to meet the terminals just predicted.
    seed_random(run_random, seed);
    if (repeats) {
      EXPECT_FATAL(create(layout(), storage()),
                   "The last 2 trees generated have been bad.  Giving up.");
    } else {
      EXPECT_NE(create(layout(), storage()), nullptr);
    }
  }
  EXPECT_EQ(outcomes.size(), 2u);
}

// A depth range that starts beyond a tree's depth limit could only build
// trees to be rejected (a full tree of depth 20 holds billions of nodes):
// refused before any tree is built, naming the tree and both settings. (The
// settings of one case stay for the next.)
TEST_F(PopulationTest, DepthRangesStartingBeyondTheDepthLimitAreRefused) {
  // The order of the rows matters because settings carry over. In the third, tree 0 still has the
  // depth 3 of the second, which the new limit of 5 allows, so tree 1 is the one refused. The
  // fourth gives tree 0 the range "0-1", since the 3 left over would break the limit of 1 first.
  // These two rows also show that the tighter of the general and the per-tree limit applies and is
  // the one named.
  const struct {
    settings values;
    const char* message;
  } cases[] = {
      {{{"init.depth", "20"}, {"max_depth", "17"}},
       "tree 0 (\"A\"): \"init.depth\" starts at depth 20, beyond the limit of 17 that "
       "\"max_depth\" sets; no tree of that depth could be kept."},
      {{{"init.method", "full"}, {"init.depth", "3"}, {"max_depth", "2"}},
       "tree 0 (\"A\"): \"init.depth\" starts at depth 3, beyond the limit of 2"},
      {{{"init.tree[1].depth", "4-6"}, {"tree[1].max_depth", "3"}, {"max_depth", "5"}},
       "tree 1 (\"B\"): \"init.tree[1].depth\" starts at depth 4, beyond the limit of 3 that "
       "\"tree[1].max_depth\" sets"},
      {{{"init.tree[0].depth", "0-1"},
        {"init.tree[1].depth", "2-3"},
        {"init.tree[1].method", "grow"},
        {"tree[1].max_depth", "9"},
        {"max_depth", "1"}},
       "tree 1 (\"B\"): \"init.tree[1].depth\" starts at depth 2, beyond the limit of 1 that "
       "\"max_depth\" sets"},
  };
  for (const auto& c : cases) {
    build(2, c.values);
    EXPECT_FATAL(create(layout(), storage()), c.message);
  }
}

// A range that only reaches beyond the limit keeps its draws: the deeper
// trees are rejected and drawn again.
TEST_F(PopulationTest, DepthRangesReachingBeyondTheLimitStayLegitimate) {
  build(1,
        {{"pop_size", "100"}, {"init.method", "full"}, {"init.depth", "1-6"}, {"max_depth", "5"}});
  subpops_ptr s = create(layout(), storage());
  std::set<int> depths;
  for (int i = 0; i < 100; ++i) depths.insert(tree_depth(first(s).individuals[i].trees[0].cells));
  // Equality checks both sides at once: no tree of depth 6 was kept, and each depth from 1 to 5
  // was still drawn.
  EXPECT_EQ(depths, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(PopulationTest, ProgressLinesCountTheTreesGenerated) {
  build(2, {{"pop_size", "500"}});
  subpops_ptr s = create(layout(), storage());
  std::string log = session().report(".sys");
  std::size_t at = log.find("creating initial population(s):\n");
  ASSERT_NE(at, std::string::npos);
  int generated = 0, size = 0, trees = 0;
  // The figures are read from the first indented text after the heading, so the report may hold
  // other lines before it.
  std::size_t line = log.find("    ", at + 1);
  ASSERT_EQ(std::sscanf(log.c_str() + line,
                        "    %d trees were generated to fill the population of %d (%d trees).\n",
                        &generated, &size, &trees),
            3);
  // 500 individuals of two trees need 1000 accepted trees; rejected ones are counted too, so the
  // number may be higher but not lower.
  EXPECT_GE(generated, 1000);
  EXPECT_EQ(size, 500);
  EXPECT_EQ(trees, 1000);
  EXPECT_NE(log.find("    initial population(s) complete.\n", line), std::string::npos);
}

TEST_F(PopulationTest, SubpopulationsAreFilledInTurn) {
  build(1, {{"pop_size", "20"}, {"multiple.subpops", "3"}});
  subpops_ptr s = create(layout(), storage());
  ASSERT_EQ(s->subpop_count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s->populations[i]->size, 20);
}

class BadCount : public PopulationTest,
                 public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(BadCount, IsFatalNamingTheValue) {
  const auto& [name, value] = GetParam();
  // In the pop_size rows the name occurs twice, and the later value has to win over the valid
  // "10".
  build(1, {{"pop_size", "10"}, {name, value}});
  EXPECT_FATAL(create(layout(), storage()),
               std::string("\"") + value + "\" is not a valid value for \"" + name + "\".");
}

INSTANTIATE_TEST_SUITE_P(Init, BadCount,
                         ::testing::Values(std::pair{"pop_size", "0"}, std::pair{"pop_size", "-3"},
                                           std::pair{"pop_size", "abc"},
                                           std::pair{"multiple.subpops", "0"},
                                           std::pair{"multiple.subpops", "none"}),
                         [](const auto& info) {
                           return test_support::case_name(std::string(info.param.first) + " " +
                                                          info.param.second);
                         });

TEST_F(PopulationTest, SetUpErrors) {
  build(1);
  EXPECT_FATAL(create(layout(), storage()), "no value specified for \"pop_size\".");
  // A valid pop_size is needed first, as its absence would be reported before the attempts are
  // looked at.
  set_parameters({{"pop_size", "10"}, {"init.random_attempts", "0"}});
  EXPECT_FATAL(create(layout(), storage()), "\"init.random_attempts\" must be positive.");
}

// "load": a file of trees in the printed form and the text form, read in
// turn and from the start again.
class LoadTest : public PopulationTest {
 protected:
  void build_loading(settings values) {
    std::string file = session().path("trees.txt");
    // Three trees in mixed layouts: one after a label line, one broken over two lines, and one
    // behind plain words on the same line. The reader has to find each by its parentheses.
    write_file(file, "A:\n (add x y)\n\nA:\n (neg\n     (ifz x y x))\nand then (add y y)\n");
    set_parameters({{"tree-replace[0]", file.c_str()}});
    build(1, values);
    // Set after build, so that "load" stands whatever method build leaves behind.
    set_parameters({{"init.method", "load"}});
  }
};

// The trees in file order as node_list prints them, without parentheses; the tests index this by
// position in the file.
const char* const loaded[] = {"add x y", "neg ifz x y x", "add y y"};

TEST_F(LoadTest, TreesCycleThroughTheFileAcrossSubpopulations) {
  // Four individuals from three trees must repeat one, and each tree in the file is deeper than 0,
  // so the trees can only be kept because the limits are ignored.
  build_loading({{"pop_size", "4"},
                 {"multiple.subpops", "2"},
                 {"init.ignore_limits", "1"},
                 {"max_depth", "0"}});
  subpops_ptr s = create(layout(), storage());
  // k counts individuals across both populations. The first gets trees 0, 1, 2, 0 and the second
  // 1, 2, 0, 1, so the place in the file is carried over and not reset for each population.
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(node_list(s->populations[k / 4]->individuals[k % 4].trees[0]), loaded[k % 3]) << k;
}

TEST_F(LoadTest, FewerDistinctTreesThanIndividualsGiveUp) {
  build_loading({{"pop_size", "3"}});
  subpops_ptr s = create(layout(), storage());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(node_list(first(s).individuals[i].trees[0]), loaded[i]);
  // A fourth place can only be offered trees that are already there, so each further reading is a
  // duplicate until the attempts run out.
  set_parameters({{"pop_size", "4"}});
  EXPECT_FATAL(create(layout(), storage()),
               "The last 100 trees generated have been bad.  Giving up.");
}

TEST_F(LoadTest, IndividualSizeLimitStillApplies) {
  build_loading({{"pop_size", "2"}, {"max_nodes", "3"}});
  subpops_ptr s = create(layout(), storage());
  // "add x y" has exactly the 3 nodes allowed. The second tree in the file has 5 and is passed
  // over, so the next individual is the third tree.
  EXPECT_EQ(node_list(first(s).individuals[0].trees[0]), "add x y");
  EXPECT_EQ(node_list(first(s).individuals[1].trees[0]), "add y y");
}

TEST_F(LoadTest, LoadNeedsAReadableFile) {
  build(2, {{"pop_size", "2"}, {"init.tree[1].method", "load"}});
  EXPECT_FATAL(create(layout(), storage()),
               "tree 1 uses method \"load\" but \"tree-replace[1]\" is not set.");
  std::string missing = session().path("missing.txt");
  set_parameters({{"tree-replace[1]", missing.c_str()}});
  EXPECT_FATAL(create(layout(), storage()), "Unable to open file " + missing + "\n");
}

// The rules of initial generation replayed on a generator of its own, with
// the primitives of the built set: the same seed must give the same trees.
class reference_initial {
 public:
  // Both ends of the range are included; fill looks up the entry by tree number, so a plan needs
  // one for each tree of the layout.
  struct tree_plan {
    int low, high;
    init_method method;
  };

  reference_initial(const program_layout& layout, int seed, std::vector<tree_plan> plan,
                    int attempts, bool ignore_limits)
      : layout_(layout),
        plan_(std::move(plan)),
        attempts_(attempts),
        ignore_limits_(ignore_limits) {
    seed_random(random_, seed);
  }

  // The node lists of each individual's trees, and the trees generated.
  std::vector<std::vector<std::string>> fill(int size, int& generated) {
    std::vector<std::vector<std::string>> individuals;
    // The node lists of the accepted individuals that hold no constant; only these take part in
    // the duplicate check.
    std::set<std::vector<std::string>> without_constants;
    int remaining = attempts_;
    generated = 0;
    while (static_cast<int>(individuals.size()) < size) {
      std::vector<std::string> trees;
      int total = 0;
      bool constants = false;
      for (int t = 0; t < layout_.tree_count; ++t) {
        // A tree that fails or breaks its own limits is drawn again by itself, keeping the trees
        // before it. Breaking a limit of the whole individual throws all its trees away.
        for (;;) {
          EXPECT_GT(remaining, 0);
          --remaining;
          ++generated;
          const tree_plan& p = plan_[t];
          // The depth is drawn even when the range holds a single value, because the call is part
          // of the order being checked.
          int depth = p.low + random_int(random_, p.high - p.low + 1);
          // The short circuit matters: the coin is tossed for half_and_half alone, so full and
          // grow must not use up a draw here.
          bool full = p.method == init_full ||
                      (p.method == init_half_and_half && random_double(random_) < 0.5);
          tokens_.clear();
          has_constant_ = false;
          int reached = 0;
          if (!generate(full, depth, layout_.trees[t].return_type, reached)) continue;
          int nodes = static_cast<int>(tokens_.size());
          // -1 stands for no limit; a tree exactly at its limit is kept.
          if (layout_.trees[t].max_nodes != -1 && nodes > layout_.trees[t].max_nodes) continue;
          if (layout_.trees[t].max_depth != -1 && reached > layout_.trees[t].max_depth) continue;
          total += nodes;
          constants |= has_constant_;
          std::string text;
          for (const std::string& s : tokens_) {
            if (!text.empty()) text += ' ';
            text += s;
          }
          trees.push_back(text);
          break;
        }
      }
      if (!ignore_limits_) {
        // An individual that is too large costs only the trees it took, and is not entered in the
        // set, since the duplicate check comes after.
        if (layout_.individual_max_nodes != -1 && total > layout_.individual_max_nodes) continue;
        // insert reports false when the same lists are already there. The test for constants comes
        // first, so an individual with a constant is neither looked up nor recorded.
        if (!constants && !without_constants.insert(trees).second) {
          --remaining;
          continue;
        }
      }
      individuals.push_back(trees);
      // The budget is restored for each accepted individual, so it limits the trees spent on one
      // place and not on the whole population.
      remaining = attempts_;
    }
    return individuals;
  }

 private:
  // Appends a subtree of the given type to tokens_ in prefix order and puts its depth in reached.
  // Full places terminals only at depth 0, while grow may stop earlier. False means that no
  // subtree could be completed; the caller then tries another function or, at the root, draws the
  // whole tree again.
  bool generate(bool full, int depth, int type, int& reached) {
    const function_set& set = layout_.sets[0];
    const int functions = set.typed_function_count[type];
    const int terminals = set.typed_terminal_count[type];
    const function_def* entries = set.typed_entries[type];
    bool terminal = depth == 0;
    if (!full) {
      // Grow draws this number even at depth 0, where the outcome is already settled; skipping it
      // would shift the later draws. With 3 functions and 2 terminals the ratio is 0.6, so an x of
      // 0.6 or more gives a terminal.
      double x = random_double(random_);
      terminal = terminal || x >= static_cast<double>(functions) / (functions + terminals);
    }
    if (terminal) {
      if (terminals == 0) return false;
      // The entries of a type hold the functions first and the terminals after them, hence the
      // offset.
      const function_def& e = entries[functions + random_int(random_, terminals)];
      tokens_.push_back(e.name);
      if (e.ephem_gen != nullptr) {
        gp_value value = 0;
        // The constant's generator draws through this pointer. It is aimed at the replay's state
        // for one call, so that constants take their numbers from the same sequence as the tree,
        // and is then put back for the code under test.
        constant_source = &random_;
        e.ephem_gen(&value);
        constant_source = &run_random;
        tokens_.back() += "=" + std::to_string(value);
        has_constant_ = true;
      }
      reached = 0;
      return true;
    }
    // Marks the functions already tried at this node, so that each is tried at most once before
    // the node is given up.
    std::vector<bool> tried(functions, false);
    const std::size_t mark = tokens_.size();
    for (int attempt = 0; attempt < functions; ++attempt) {
      int k;
      // A function already tried is drawn again until a new one comes up, and each repeat uses a
      // draw, so picking from a list of those left would not match. The loop can end because the
      // outer one runs at most once per function, which leaves one untried.
      do k = random_int(random_, functions);
      while (tried[k]);
      tried[k] = true;
      // Drops what a failed attempt left, including its finished arguments, but keeps the tokens
      // before this node.
      tokens_.resize(mark);
      tokens_.push_back(entries[k].name);
      int deepest = 0;
      bool complete = true;
      // Stops at the first argument that fails; drawing the remaining ones would consume numbers
      // that create does not.
      for (int j = 0; j < entries[k].arity && complete; ++j) {
        int below = 0;
        complete = generate(full, depth - 1, entries[k].arg_types[j], below);
        deepest = std::max(deepest, below);
      }
      if (complete) {
        // Terminals report 0, so a function over terminals alone reports 1, in line with
        // tree_depth.
        reached = deepest + 1;
        return true;
      }
    }
    tokens_.resize(mark);
    return false;
  }

  const program_layout& layout_;
  std::vector<tree_plan> plan_;
  int attempts_;
  bool ignore_limits_;
  random_state random_;
  std::vector<std::string> tokens_;
  bool has_constant_ = false;
};

// The same case told twice: settings drive create, while plan and ignore_limits tell the reference
// what those settings mean. The two must be changed together.
struct order_case {
  int trees;
  int seed;
  int size;
  std::vector<std::pair<const char*, const char*>> settings;
  std::vector<reference_initial::tree_plan> plan;
  bool ignore_limits;
};

// Shown by what it stands for, in failure messages and case lists.
void PrintTo(const order_case& c, std::ostream* out) {
  *out << c.settings.front().first << " = " << c.settings.front().second;
}

class DrawOrder : public PopulationTest, public ::testing::WithParamInterface<order_case> {};

TEST_P(DrawOrder, MatchesTheReference) {
  const order_case& c = GetParam();
  std::string size = std::to_string(c.size);
  set_parameters({{"pop_size", size.c_str()}});
  // Applied before build so that it can take them into account, and again after it so that they
  // also hold if build changes them.
  for (const auto& s : c.settings) set_parameters({s});
  build(c.trees, {}, c.seed);
  for (const auto& s : c.settings) set_parameters({s});
  subpops_ptr s = create(layout(), storage());

  int generated = 0;
  // The 100 is the number of attempts create allows when init.random_attempts is not set. The
  // reference uses the layout just built, so both sides choose from the same primitives.
  auto expected =
      reference_initial(layout(), c.seed, c.plan, 100, c.ignore_limits).fill(c.size, generated);
  for (int i = 0; i < c.size; ++i)
    for (int t = 0; t < c.trees; ++t)
      ASSERT_EQ(node_list(first(s).individuals[i].trees[t]), expected[i][t]) << i << " " << t;
  std::string line = "    " + std::to_string(generated) +
                     " trees were generated to fill the population of " + size + " (";
  // The count includes rejected trees, so it also catches a difference in rejections that happens
  // to leave the accepted trees alike.
  EXPECT_NE(session().report(".sys").find(line), std::string::npos) << line;
}

// The first row gives no depth or method, so its plan of 2 to 6, half and half, is what build
// provides. The second leaves constants out, which puts every individual through the duplicate
// check. The third mixes general and per-tree settings, and the last has the limits ignored
// although the value says "no".
INSTANTIATE_TEST_SUITE_P(
    Init, DrawOrder,
    ::testing::Values(order_case{2,
                                 1,
                                 100,
                                 {{"max_depth", "4"}, {"max_nodes", "40"}},
                                 {{2, 6, init_half_and_half}, {2, 6, init_half_and_half}},
                                 false},
                      order_case{
                          1,
                          3,
                          15,
                          {{"init.method", "grow"}, {"init.depth", "1-2"}, {"app.use_c", "0"}},
                          {{1, 2, init_grow}},
                          false},
                      order_case{2,
                                 11,
                                 60,
                                 {{"init.tree[0].method", "full"},
                                  {"init.method", "grow"},
                                  {"init.tree[1].depth", "0-3"},
                                  {"tree[0].max_nodes", "15"}},
                                 {{2, 6, init_full}, {0, 3, init_grow}},
                                 false},
                      order_case{1,
                                 5,
                                 30,
                                 {{"init.depth", "0-1"}, {"init.ignore_limits", "no"}},
                                 {{0, 1, init_half_and_half}},
                                 true}),
    [](const auto& info) {
      // Cases are named after their first setting alone, so that setting must differ from row to
      // row: test names within a suite have to be unique.
      const auto& setting = info.param.settings.front();
      return test_support::case_name(std::string(setting.first) + " " + setting.second);
    });

}  // namespace
}  // namespace vorlo::testing
