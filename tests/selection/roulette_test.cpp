// The roulette wheel of "fitness" and "inverse_fitness": the tables they
// build, the one draw per pick, and where a draw lands.
#include <cmath>
#include <vector>

#include "tests/selection/selection_fixture.h"

namespace vorlo::testing {
namespace {

// Compares roulette selectors with a plain model of the wheel. The helper landing() scans running
// sums of the expected weights, fed by the twin generator, which is seeded like the run's own and
// so yields the same draws. Each pick must therefore be matched by exactly one twin draw, or all
// later comparisons slip. Other tests read the table directly, or change the population after the
// selector was made.
class Roulette : public SelectionTest {
 protected:
  // The individual a draw u lands on when individual i has weight w[i]: the
  // first one whose running sum exceeds u times the total.
  static int landing(const std::vector<double>& w, double u) {
    double total = 0.0;
    for (double x : w) total += x;
    const double r = u * total;
    double sum = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      sum += w[i];
      // The strict comparison sends a draw equal to a running sum on to the next individual, and
      // keeps a zero weight from being chosen, as its sum equals the one before.
      if (r < sum) return static_cast<int>(i);
    }
    return static_cast<int>(w.size()) - 1;
  }

  // Picks 300 times and checks each pick against the twin's draws.
  void expect_picks_follow_weights(selector* sel, const std::vector<double>& w) {
    for (int n = 0; n < 300; ++n) {
      ASSERT_EQ(pick(sel), landing(w, random_double(twin))) << "pick " << n;
    }
    EXPECT_TRUE(in_step_with_twin());
  }
};

// Slot 0 is a sentinel with sum 0 and index -1, so individual i sits in slot i + 1 and four
// individuals need five slots. Individual 2 has no fitness and repeats the sum 0.75. These values
// are exact in binary, which allows exact comparison.
TEST_F(Roulette, FitnessTableHoldsRunningSumsInIndexOrder) {
  hand_population p({0.5, 0.25, 0.0, 1.0});
  selector* sel = make("fitness", p);
  const roulette_table& t = table_of(sel);
  ASSERT_EQ(t.slot_count, 4);
  ASSERT_EQ(t.slots.size(), 5u);
  EXPECT_EQ(t.slots[0].cumulative, 0.0);
  EXPECT_EQ(t.slots[0].individual_index, -1);
  const double sums[] = {0.5, 0.75, 0.75, 1.75};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.slots[i + 1].cumulative, sums[i]);
    EXPECT_EQ(t.slots[i + 1].individual_index, i);
  }
  EXPECT_EQ(t.total_weight, 1.75);
  end_selector(sel);
}

TEST_F(Roulette, FitnessPicksInProportionWithOneDrawEach) {
  hand_population p({0.5, 0.25, 0.0, 1.0, 0.125, 0.0});
  selector* sel = make("fitness", p);
  std::vector<int> counts(6);
  for (int n = 0; n < 300; ++n) {
    const int k = pick(sel);
    // Also guards the count below: a misfire of -1 stops the test before it is used as an index.
    ASSERT_EQ(k, landing({0.5, 0.25, 0.0, 1.0, 0.125, 0.0}, random_double(twin)));
    ++counts[k];
  }
  EXPECT_TRUE(in_step_with_twin());
  EXPECT_EQ(counts[2], 0) << "a weight of 0 is never chosen";
  EXPECT_EQ(counts[5], 0);
  EXPECT_GT(counts[3], counts[0]);
  end_selector(sel);
}

// Each weight is 1 / fitness, so 0.1 weighs 10 and holds 10 of the 17 parts of the wheel.
TEST_F(Roulette, InverseFitnessFavoursTheSmallest) {
  hand_population p({0.5, 0.1, 0.25, 1.0});
  selector* sel = make("inverse_fitness", p);
  EXPECT_EQ(table_of(sel).total_weight, 2.0 + 10.0 + 4.0 + 1.0);
  std::vector<int> counts(4);
  for (int n = 0; n < 300; ++n) {
    const int k = pick(sel);
    ASSERT_EQ(k, landing({2.0, 10.0, 4.0, 1.0}, random_double(twin)));
    ++counts[k];
  }
  EXPECT_GT(counts[1], counts[2]);
  EXPECT_GT(counts[2], counts[3]);
  end_selector(sel);
}

TEST_F(Roulette, EqualFitnessGivesEqualShares) {
  hand_population p(4, 0.3);
  selector* sel = make("fitness", p);
  // Weights of 1 can stand for 0.3 because only the ratios matter: a draw of 0.6 gives 0.72 of 1.2
  // or 2.4 of 4, individual 2 either way.
  expect_picks_follow_weights(sel, {1, 1, 1, 1});
  end_selector(sel);
}

TEST_F(Roulette, DrawOnABoundaryGoesToTheHigherSlot) {
  // With a total of 1e7, the first draw lands exactly on the end of
  // individual 0's band.
  random_state probe;
  // The seed must equal the one SetUp gives the run's generator, so that u is the very draw the
  // pick below will make.
  seed_random(probe, 1);
  const double u = random_double(probe);
  close_random(probe);
  const double first = u * 1e7;
  hand_population p({first, 1e7 - first});
  selector* sel = make("fitness", p);
  // These two checks confirm that rounding has not moved the boundary; otherwise the pick would
  // not test a draw exactly on it.
  ASSERT_EQ(table_of(sel).total_weight, 1e7);
  ASSERT_EQ(table_of(sel).slots[1].cumulative, u * table_of(sel).total_weight);
  EXPECT_EQ(pick(sel), 1);
  end_selector(sel);
}

// One individual is the edge case for the methods that compare values, such as sigma, where there
// is no spread to measure.
TEST_F(Roulette, OneIndividualIsAlwaysPicked) {
  hand_population p({0.7});
  for (const char* method :
       {"fitness", "inverse_fitness", "fitness_overselect", "boltzman", "sigma"}) {
    selector* sel = make(method, p);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(pick(sel), 0) << method;
    end_selector(sel);
  }
}

TEST_F(Roulette, EmptyTableMisfires) {
  hand_population p(0);
  selector* sel = make("fitness", p);
  ::testing::internal::CaptureStderr();
  // With no slots there is nothing to land on, so the pick reports to stderr and returns -1. It
  // has to happen between the start and end of the capture.
  EXPECT_EQ(pick(sel), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "afitness select misfired.\n");
  end_selector(sel);
}

TEST_F(Roulette, TableIsFixedWhenTheSelectorIsMade) {
  hand_population p({1.0, 0.0});
  selector* sel = make("fitness", p);
  p.members[0].adjusted_fitness = 0.0;
  p.members[1].adjusted_fitness = 1.0;
  // The fitness values were swapped after the table was built, so picks of 1 would mean the
  // selector reads the live population.
  for (int n = 0; n < 20; ++n) EXPECT_EQ(pick(sel), 0);
  end_selector(sel);
}

}  // namespace
}  // namespace vorlo::testing
