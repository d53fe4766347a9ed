// "tournament": contestants drawn with replacement, the strictly fitter one
// wins, ties keep the earlier draw; the "size" option and its errors.
#include <vector>

#include "tests/selection/selection_fixture.h"

namespace vorlo::testing {
namespace {

// Replays tournaments on a second generator. The fixture's twin is expected to run in step with
// the generator that selectors draw from, so predicted_winner can make the same draws and name the
// member that pick must return. Each prediction must use as many draws as its pick, in the same
// order, or later comparisons drift apart.
class Tournament : public SelectionTest {
 protected:
  // The winner of a tournament of `size` contestants drawn from the twin.
  int predicted_winner(const hand_population& p, int size) {
    // -1 means nobody has been drawn yet, so the first contestant is taken even with fitness 0.0.
    int winner = -1;
    for (int i = 0; i < size; ++i) {
      const int k = random_int(twin, p.pop.size);
      // The strict comparison lets an equal contestant drawn later lose: members 1, 2 and 4 share
      // 0.5, so drawing 2 and then 4 keeps 2.
      if (winner == -1 || p.members[k].adjusted_fitness > p.members[winner].adjusted_fitness) {
        winner = k;
      }
    }
    return winner;
  }
};

TEST_F(Tournament, SizeSetsTheNumberOfDrawsAndTheFittestWins) {
  hand_population p({0.1, 0.5, 0.5, 0.2, 0.5, 0.0, 0.3});
  const struct {
    const char* text;
    int size;
  } cases[] = {{"tournament", 2},
               {"tournament,size=3", 3},
               {" tournament , size = 7", 7},
               {"tournament,size=5abc", 5},
               {"tournament,size=1,size=4", 4}};
  for (const auto& c : cases) {
    selector* sel = make(c.text, p);
    for (int n = 0; n < 100; ++n) {
      ASSERT_EQ(pick(sel), predicted_winner(p, c.size)) << c.text << " pick " << n;
    }
    // Equal winners could hide a surplus draw at the end; equal generator states rule that out.
    EXPECT_TRUE(in_step_with_twin()) << c.text;
    end_selector(sel);
  }
}

TEST_F(Tournament, TieKeepsTheFirstContestantDrawn) {
  hand_population p(9, 0.25);
  selector* sel = make("tournament,size=4", p);
  for (int n = 0; n < 50; ++n) {
    const int first = random_int(twin, 9);
    // The other three draws cannot win, but the twin must make them to stand where the next
    // tournament starts.
    for (int i = 1; i < 4; ++i) random_int(twin, 9);
    ASSERT_EQ(pick(sel), first);
  }
  end_selector(sel);
}

TEST_F(Tournament, SizeOneIsRandomSelection) {
  hand_population p({0.9, 0.1, 0.4, 0.6, 0.2});
  selector* one = make("tournament,size=1", p);
  selector* random = make("random", p);
  std::vector<int> by_tournament;
  for (int n = 0; n < 50; ++n) by_tournament.push_back(pick(one));
  // Back to the starting seed, so that random selection meets the same 50 draws and not the next
  // 50.
  seed_random(run_random, 1);
  for (int n = 0; n < 50; ++n) ASSERT_EQ(pick(random), by_tournament[n]);
  end_selector(one);
  end_selector(random);
}

TEST_F(Tournament, OptionProblemsEndTheRun) {
  const fatal_case cases[] = {
      {"tournament,size=0", "tournament size must be at least 1.  (tournament,size=0)"},
      {"tournament,size=abc", "tournament size must be at least 1.  (tournament,size=abc)"},
      {"tournament, size=-3", "tournament size must be at least 1.  (tournament, size=-3)"},
      {"tournament,sise=3", "unknown tournament option \"sise\"."},
      {"tournament,size", "unknown tournament option \"size\"."},
      {"tournament,size=3,keep", "unknown tournament option \"keep\"."},
      {"tournament,size=(3))", "unmatched \")\" in tournament options.  (tournament,size=(3)))"},
  };
  expect_fatal_on_create(cases);
}

}  // namespace
}  // namespace vorlo::testing
