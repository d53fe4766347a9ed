// Migration along the plan: whole individuals keep their fitness, assembled
// individuals are evaluated at once, no individual is replaced twice in one
// step, and constants' reference counts stay exact throughout.
#include <set>
#include <string>
#include <vector>

#include "kernel/exchange/exchange.h"
#include "kernel/programs/interpreter.h"
#include "kernel/selection/selection.h"
#include "kernel/services/random.h"
#include "tests/exchange/exchange_fixture.h"
#include "tests/exchange/exchange_test_app.h"

namespace vorlo::exchange_test {
namespace {

// The next individual to be replaced by a "random" destination selector over
// taken.size() individuals, replayed on `replay`: drawn again while taken.
int replay_destination(random_state& replay, std::vector<bool>& taken) {
  // The caller must leave at least one entry free, or the loop below would not end. The tests ask
  // for 4 of 6 and for 2 of 5.
  const int size = static_cast<int>(taken.size());
  int d = random_int(replay, size);
  while (taken[d]) d = random_int(replay, size);
  taken[d] = true;
  return d;
}

// Tests set the exchanges, make the set, note whatever they want to compare, and only then
// migrate. Subpopulations are numbered from 1 in the parameters but from 0 in at(), so "2" there
// is at(1, i) here.
class migration_test : public exchange_fixture {
 protected:
  // Sets "exch[n].<key>" for exchange n.
  void exch(int n, const char* key, const char* value) {
    set(("exch[" + std::to_string(n) + "]." + key).c_str(), value);
  }
  void whole(int n, const char* from, const char* from_select, const char* to,
             const char* to_select, const char* count) {
    // Giving "from" is what makes the exchange move whole individuals and not single trees.
    exch(n, "from", from);
    exch(n, "fromselect", from_select);
    exch(n, "to", to);
    exch(n, "toselect", to_select);
    exch(n, "count", count);
  }
  // Plans and migrates in one go, so output captured around it holds the printed plan as well as
  // the warnings. Tests therefore search it for a message and do not compare all of it.
  void build_and_migrate() {
    build_exchange_plan(plan_, set_->subpop_count, layout_.tree_count);
    eval_context context(layout_);
    selection_state selection;
    exchange_individuals(plan_, set_, context, selection);
  }
};

TEST_F(migration_test, WholeIndividualsReplaceTheChosenOnesAndKeepTheirFitness) {
  set("multiple.exchanges", "1");
  // The worst two of subpopulation 2 are 10 and 20, at indices 0 and 1; the best two of
  // subpopulation 1 are 5 and 4, at indices 1 and 3. The replacements are paired in that order.
  whole(1, "1", "best", "2", "worst", "2");
  make_set({{1, 5, 3, 4, 2}, {10, 20, 30, 40, 50}});
  const erc_block* kept[3] = {identity(at(1, 2)), identity(at(1, 3)), identity(at(1, 4))};
  int evaluations = evaluation_count();

  build_and_migrate();

  expect_same_individual(at(1, 0), at(0, 1));  // the worst gets the best
  expect_same_individual(at(1, 1), at(0, 3));  // the second worst the second best
  // Fitness travels with the individual, even though 5 is lower than the 10 it replaces, and the
  // unchanged evaluation count below shows that it was not computed again.
  EXPECT_EQ(at(1, 0).adjusted_fitness, 5);
  EXPECT_EQ(identity(at(1, 2)), kept[0]);
  EXPECT_EQ(identity(at(1, 3)), kept[1]);
  EXPECT_EQ(identity(at(1, 4)), kept[2]);
  EXPECT_EQ(evaluation_count(), evaluations);
  expect_no_taken_flags();
  expect_exact_refcounts();
}

TEST_F(migration_test, TwoExchangesIntoOneSubpopulationNeverReplaceTheSameIndividual) {
  set("multiple.exchanges", "2");
  // The first exchange replaces 1, 2 and 3 and leaves only the 4. The second finds that one,
  // replaces it, and stops with a warning after 1 of 3.
  whole(1, "2", "best", "1", "worst", "3");
  whole(2, "3", "best", "1", "worst", "3");
  make_set({{1, 2, 3, 4}, {10, 20, 30, 40}, {50, 60, 70, 80}});
  // Collected before the migration. A copy shares its source's constants, so these blocks tell
  // afterwards where each individual of subpopulation 1 came from.
  std::set<const erc_block*> second, third;
  for (int i = 0; i < 4; ++i) {
    second.insert(identity(at(1, i)));
    third.insert(identity(at(2, i)));
  }

  std::string output = captured_output([this] { build_and_migrate(); });

  EXPECT_NE(output.find("WARNING: exchange 2: no individual of subpop 1 is left to replace; 1 of 3 "
                        "individual(s) replaced.\n"),
            std::string::npos)
      << output;
  int from_second = 0, from_third = 0;
  for (int i = 0; i < 4; ++i) {
    from_second += second.count(identity(at(0, i))) != 0;
    from_third += third.count(identity(at(0, i))) != 0;
  }
  EXPECT_EQ(from_second, 3);
  EXPECT_EQ(from_third, 1);
  // The marks that protect replaced individuals last for one migration step and must be cleared
  // even when an exchange stops early; otherwise those individuals could not be replaced in the
  // next step.
  expect_no_taken_flags();
  expect_exact_refcounts();
}

// Replays the draws of "random" selectors from a generator seeded like the
// run's: per replacement the destination is drawn (again while it is taken),
// then the source.
TEST_F(migration_test, DestinationIsDrawnBeforeTheSourceForEveryReplacement) {
  set("multiple.exchanges", "1");
  whole(1, "2", "random", "1", "random", "4");
  // The sizes 6 and 4 differ on purpose: drawing the source first would use other ranges and give
  // other picks. The fitness values do not matter to "random".
  make_set({{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1}});
  std::vector<const erc_block*> sources;
  for (int i = 0; i < 4; ++i) sources.push_back(identity(at(1, i)));
  std::vector<const erc_block*> expected;
  for (int i = 0; i < 6; ++i) expected.push_back(identity(at(0, i)));
  random_state replay;
  seed_random(replay, 1);
  std::vector<bool> taken(6, false);
  for (int k = 0; k < 4; ++k) {
    int d = replay_destination(replay, taken);
    // Only destinations are marked as taken; the same source may be drawn several times.
    expected[d] = sources[random_int(replay, 4)];
  }

  build_and_migrate();

  for (int i = 0; i < 6; ++i) EXPECT_EQ(identity(at(0, i)), expected[i]) << "#" << i;
  // Both generators must give the same next number, which shows that the migration made no draws
  // beyond the replayed ones.
  EXPECT_EQ(random_double(run_random), random_double(replay));
  expect_exact_refcounts();
}

// Two individuals are left, but the method can never pick them: the warning
// says so, not that none is left.
TEST_F(migration_test, MethodThatCannotReachTheRestStopsWithAWarning) {
  set("multiple.exchanges", "1");
  whole(1, "2", "random", "1", "fitness", "2");  // weight 0 is never drawn
  // Only the individual with fitness 5 can be drawn, and the first replacement uses it up. The two
  // others have weight 0, so drawing again until a free one turns up would never end without a
  // limit.
  make_set({{0, 5, 0}, {1}});

  std::string output = captured_output([this] { build_and_migrate(); });

  EXPECT_EQ(output.find("is left to replace"), std::string::npos) << output;
  EXPECT_NE(output.find("WARNING: exchange 1: \"fitness\" picked none of the 2 individual(s) of "
                        "subpop 1 still left to replace in 103000 picks; 1 of 2 individual(s) "
                        "replaced.\n"),
            std::string::npos)
      << output;
  expect_same_individual(at(0, 1), at(1, 0));
  expect_no_taken_flags();
  expect_exact_refcounts();
}

TEST_F(migration_test, ReplacedIndividualCanServeAsSourceOfALaterExchange) {
  set("multiple.exchanges", "2");
  // The 100 replaces the 1 in subpopulation 1 and is then its best, so the second exchange passes
  // it on to subpopulation 3. Exchanges work on the set as the earlier ones left it, and a
  // replaced individual is barred only as a destination.
  whole(1, "2", "best", "1", "worst", "1");
  whole(2, "1", "best", "3", "worst", "1");
  make_set({{1, 2, 3}, {100, 4, 5}, {6, 7, 8}});

  build_and_migrate();

  expect_same_individual(at(0, 0), at(1, 0));
  expect_same_individual(at(2, 0), at(1, 0));
  expect_no_taken_flags();
  expect_exact_refcounts();
}

TEST_F(migration_test, IndividualDrawnAsItsOwnReplacementStaysValid) {
  set("multiple.exchanges", "2");
  whole(1, "1", "best", "1", "best", "2");   // each of the two best replaces itself
  whole(2, "2", "best", "2", "worst", "1");  // and a copy within one subpopulation
  // In subpopulation 1 source and destination are the same individual twice, first the 3 and then
  // the 2. If the old trees were released before the new ones were held, constants with no other
  // reference would be lost.
  make_set({{3, 1, 2}, {3, 1, 2}});
  const erc_block* before[3] = {identity(at(0, 0)), identity(at(0, 1)), identity(at(0, 2))};

  build_and_migrate();

  for (int i = 0; i < 3; ++i) EXPECT_EQ(identity(at(0, i)), before[i]);
  EXPECT_EQ(at(0, 0).adjusted_fitness, 3);
  expect_same_individual(at(1, 1), at(1, 0));
  expect_no_taken_flags();
  expect_exact_refcounts();
}

TEST_F(migration_test, ZeroCountChangesNothing) {
  set("multiple.exchanges", "1");
  whole(1, "1", "best", "2", "worst", "0");
  make_set({{1, 2}, {3, 4}});
  const erc_block* before[2] = {identity(at(1, 0)), identity(at(1, 1))};

  std::string output = captured_output([this] { build_and_migrate(); });

  // Asking for nothing is not a shortfall, so no warning about missing individuals may appear.
  EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;

  EXPECT_EQ(identity(at(1, 0)), before[0]);
  EXPECT_EQ(identity(at(1, 1)), before[1]);
  expect_exact_refcounts();
}

class assembly_test : public migration_test {
 protected:
  void SetUp() override {
    // The base class goes first, so that the parameters are added to the state it prepares. "from"
    // is left unset, which makes the exchange tree by tree; tests add the sources and may set
    // "toselect" and "count" again.
    migration_test::SetUp();
    set("multiple.exchanges", "1");
    exch(1, "to", "1");
    exch(1, "toselect", "worst");
    exch(1, "count", "1");
  }
  // Checks that the destination was evaluated from its new trees.
  void expect_evaluated(const individual& ind, int evaluations_before) {
    EXPECT_EQ(evaluation_count(), evaluations_before + 1);
    // Computed afresh from the trees now in place, so a fitness left over from the old individual
    // or taken along from a source would show up.
    EXPECT_EQ(ind.raw_fitness, test_fitness(layout_, ind));
    EXPECT_EQ(ind.needs_evaluation, 0);
  }
};

TEST_F(assembly_test, TreesComeFromTheirSourcesAndTheResultIsEvaluated) {
  exch(1, "fromselect", "best");
  exch(1, "from.tree[0]", "2");
  exch(1, "fromselect.tree[1]", "as_0");
  exch(1, "from.tree[2]", "3");
  // The destination is the 1 at index 1 of the first subpopulation. Trees 0 and 1 come from the 9
  // at index 1 of the second, tree 2 from the 8 at index 0 of the third.
  make_set({{5, 1, 7}, {1, 9, 2}, {8, 1, 3}});
  int evaluations = evaluation_count();

  build_and_migrate();

  const individual& assembled = at(0, 1);
  EXPECT_TRUE(same_cells(assembled.trees[0], at(1, 1).trees[0]));
  EXPECT_TRUE(same_cells(assembled.trees[1], at(1, 1).trees[1]));
  EXPECT_TRUE(same_cells(assembled.trees[2], at(2, 0).trees[2]));
  expect_evaluated(assembled, evaluations);
  expect_no_taken_flags();
  expect_exact_refcounts();
}

// Per assembled individual: the destination, then one draw per tree with a
// source of its own in tree order; a linked tree draws nothing.
TEST_F(assembly_test, DrawsTheDestinationThenEachSourceTreeInOrder) {
  exch(1, "toselect", "random");
  exch(1, "count", "2");
  exch(1, "fromselect", "random");
  exch(1, "from.tree[0]", "2");
  // Points forward to a tree that is drawn later, so tree 1 has to wait for the pick of tree 2 and
  // must not make one of its own.
  exch(1, "fromselect.tree[1]", "as_2");
  exch(1, "from.tree[2]", "3");
  // Three different sizes, 5, 3 and 4, so that a changed order of draws changes the ranges and
  // with them the picks.
  make_set({{1, 1, 1, 1, 1}, {1, 1, 1}, {1, 1, 1, 1}});
  random_state replay;
  seed_random(replay, 1);
  struct draw {
    int destination, tree0, tree2;
  };
  std::vector<draw> draws;
  std::vector<bool> taken(5, false);
  for (int k = 0; k < 2; ++k) {
    int d = replay_destination(replay, taken);
    int t0 = random_int(replay, 3);
    draws.push_back({d, t0, random_int(replay, 4)});
  }

  build_and_migrate();

  for (const draw& d : draws) {
    const individual& assembled = at(0, d.destination);
    EXPECT_TRUE(same_cells(assembled.trees[0], at(1, d.tree0).trees[0]));
    EXPECT_TRUE(same_cells(assembled.trees[1], at(2, d.tree2).trees[1]));
    EXPECT_TRUE(same_cells(assembled.trees[2], at(2, d.tree2).trees[2]));
  }
  EXPECT_EQ(random_double(run_random), random_double(replay));
  expect_exact_refcounts();
}

TEST_F(assembly_test, TreesWithoutSourceKeepTheDestinationsTrees) {
  exch(1, "from.tree[0]", "2");
  exch(1, "fromselect.tree[0]", "best");
  exch(1, "fromselect.tree[2]", "as_1");
  make_set({{5, 1}, {1, 9}});
  // Cell 2 holds a reference to a constant. Comparing the pointer later shows that the tree itself
  // stayed and was not replaced by one with equal contents.
  const erc_block* tree1 = at(0, 1).trees[1].cells[2].constant;
  const erc_block* tree2 = at(0, 1).trees[2].cells[2].constant;
  int evaluations = evaluation_count();

  build_and_migrate();

  const individual& assembled = at(0, 1);
  EXPECT_TRUE(same_cells(assembled.trees[0], at(1, 1).trees[0]));
  EXPECT_EQ(assembled.trees[1].cells[2].constant, tree1);
  EXPECT_EQ(assembled.trees[2].cells[2].constant, tree2);
  // One new tree is enough to make the old fitness invalid, so the individual is evaluated
  // although two of its three trees stayed.
  expect_evaluated(assembled, evaluations);
  expect_exact_refcounts();
}

TEST_F(assembly_test, TreeDrawnFromTheDestinationItselfStaysValid) {
  exch(1, "from.tree[0]", "1");
  exch(1, "fromselect.tree[0]", "worst");
  exch(1, "from.tree[1]", "1");
  exch(1, "fromselect.tree[1]", "best");
  // The 1 at index 1 is both the destination and the source of tree 0, while tree 1 comes from the
  // 5 at index 0. The second subpopulation takes no part but is needed, since a set with only one
  // gets no plan.
  make_set({{5, 1, 3}, {1}});
  const erc_block* own_tree0 = at(0, 1).trees[0].cells[2].constant;
  int evaluations = evaluation_count();

  build_and_migrate();

  const individual& assembled = at(0, 1);
  // The tree survives being replaced by itself with its constant intact; the reference counts
  // checked at the end show that it was neither released too early nor counted twice.
  EXPECT_EQ(assembled.trees[0].cells[2].constant, own_tree0);
  EXPECT_TRUE(same_cells(assembled.trees[1], at(0, 0).trees[1]));
  expect_evaluated(assembled, evaluations);
  expect_no_taken_flags();
  expect_exact_refcounts();
}

}  // namespace
}  // namespace vorlo::exchange_test
