// "best", "worst" and "random": ranked hand-outs that start again at the top
// once every individual was handed out, and uniform draws.
#include <vector>

#include "tests/selection/selection_fixture.h"

namespace vorlo::testing {
namespace {

// Exercises selectors that need no weight table. The ranked ones fix an order when they are made
// and step through it on each pick, while "random" takes one draw from the run's generator. The
// twin generator shows how many draws were used, and each selector is ended before the fixture
// compares memory.
class Ranked : public SelectionTest {
 protected:
  std::vector<int> picks(selector* sel, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(pick(sel));
    return out;
  }
};

// Ties follow index order in both directions, so "worst" is not "best" reversed: 0 comes before 2
// in each. The sixth pick wraps to the start of the ranking.
TEST_F(Ranked, BestAndWorstHandOutTheRankingThenStartAgain) {
  hand_population p({0.5, 0.9, 0.5, 0.1, 0.9});
  selector* best = make("best", p);
  selector* worst = make("worst,ignored=1", p);
  // Equal values keep their index order.
  EXPECT_EQ(picks(best, 7), (std::vector<int>{1, 4, 0, 2, 3, 1, 4}));
  EXPECT_EQ(picks(worst, 7), (std::vector<int>{3, 0, 2, 1, 4, 3, 0}));
  EXPECT_TRUE(in_step_with_twin()) << "ranked picks draw nothing";
  end_selector(best);
  end_selector(worst);
}

TEST_F(Ranked, EachSelectorKeepsItsOwnPosition) {
  hand_population p({0.2, 0.7, 0.4});
  selector* first = make("best", p);
  EXPECT_EQ(pick(first), 1);
  EXPECT_EQ(pick(first), 2);
  selector* second = make("best", p);
  EXPECT_EQ(pick(second), 1);
  EXPECT_EQ(pick(first), 0);
  end_selector(first);
  end_selector(second);
}

TEST_F(Ranked, RankingIsFixedWhenTheSelectorIsMade) {
  hand_population p({0.2, 0.7, 0.4});
  selector* best = make("best", p);
  // Individual 0 would now rank first, yet it is still handed out last.
  p.members[0].adjusted_fitness = 1.0;
  EXPECT_EQ(picks(best, 3), (std::vector<int>{1, 2, 0}));
  end_selector(best);
}

TEST_F(Ranked, EmptyPopulationYieldsNoIndex) {
  hand_population p(0);
  for (const char* method : {"best", "worst", "random", "tournament"}) {
    selector* sel = make(method, p);
    // Callers must test for -1 before using the result as an index.
    EXPECT_EQ(pick(sel), -1) << method;
    end_selector(sel);
  }
}

TEST_F(Ranked, RandomDrawsOneUniformIndexPerPick) {
  hand_population p({0.5, 0.9, 0.5, 0.1, 0.9, 0.3});
  selector* sel = make("random,whatever", p);
  for (int n = 0; n < 100; ++n) ASSERT_EQ(pick(sel), random_int(twin, 6));
  EXPECT_TRUE(in_step_with_twin());
  end_selector(sel);
}

}  // namespace
}  // namespace vorlo::testing
