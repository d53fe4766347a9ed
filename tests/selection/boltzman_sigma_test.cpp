// "boltzman" with its falling temperature kept by the run, and "sigma" with its
// weights measured in standard deviations from the mean.
#include <cmath>
#include <vector>

#include "tests/selection/selection_fixture.h"

namespace vorlo::testing {
namespace {

// Checks the weight tables and temperature schedule behind two selection methods, using small
// populations whose expected weights can be worked out by hand. Making a "boltzman" selector uses
// the temperature held in the selection state and then lowers it, so the schedule helper reads the
// value before each make. Settings added inside a test come after the fixture has started the
// temperature, so they take effect once start_boltzman_temperature runs again. The sigma tests
// build on the same fixture but need no such start.
class Boltzman : public SelectionTest {
 protected:
  // Temperatures seen by `count` selectors made one after another.
  std::vector<double> schedule(int count) {
    hand_population p({0.5, 0.25});
    std::vector<double> seen;
    for (int i = 0; i < count; ++i) {
      seen.push_back(run_.selection.boltzman_temperature);
      end_selector(make("boltzman", p));
    }
    return seen;
  }
};

TEST_F(Boltzman, TemperatureStartsAtMaxGenerationsAndFallsByOne) {
  add_parameter("max_generations", "51", 0);
  start_boltzman_temperature(run_.selection);
  EXPECT_EQ(schedule(3), (std::vector<double>{51, 50, 49}));
}

// No restart is needed here: the fixture's SetUp has already started the temperature with no
// settings present.
TEST_F(Boltzman, TemperatureStartsAt51WithoutSettings) {
  EXPECT_EQ(schedule(2), (std::vector<double>{51, 50}));
}

// boltzman_hi takes precedence over max_generations, so the start is 51 and not 7. The sixth value
// would be 11 - 10 = 1, which is under the low of 5, so it is held at 5 from then on.
TEST_F(Boltzman, TemperatureNeverFallsBelowLow) {
  add_parameter("max_generations", "7", 0);
  add_parameter("boltzman_hi", "51", 0);
  add_parameter("boltzman_low", "5", 0);
  add_parameter("boltzman_step", "10", 0);
  start_boltzman_temperature(run_.selection);
  EXPECT_EQ(schedule(7), (std::vector<double>{51, 41, 31, 21, 11, 5, 5}));
}

TEST_F(Boltzman, StepZeroKeepsTheStartingTemperature) {
  add_parameter("boltzman_hi", "12.5", 0);
  add_parameter("boltzman_step", "0", 0);
  start_boltzman_temperature(run_.selection);
  EXPECT_EQ(schedule(3), (std::vector<double>{12.5, 12.5, 12.5}));
}

// Selectors leave the settings alone; the start-up of the next run reads
// them afresh.
TEST_F(Boltzman, SettingsAreReadAtEveryStartUpOnly) {
  add_parameter("boltzman_hi", "10", 0);
  start_boltzman_temperature(run_.selection);
  EXPECT_EQ(schedule(1), (std::vector<double>{10}));
  add_parameter("boltzman_hi", "100", 0);
  add_parameter("boltzman_step", "3", 0);
  // The selector made above lowered 10 to 9. The new high of 100 has no effect until the state is
  // started again.
  EXPECT_EQ(schedule(1), (std::vector<double>{9}));
  start_boltzman_temperature(run_.selection);
  EXPECT_EQ(schedule(2), (std::vector<double>{100, 97}));
}

// The temperature belongs to the state it was started in: selectors made
// for another run leave it where it was.
TEST_F(Boltzman, EachRunsStateFallsOnItsOwn) {
  add_parameter("boltzman_hi", "20", 0);
  selection_state other;
  start_boltzman_temperature(other);
  start_boltzman_temperature(run_.selection);
  hand_population p({0.5, 0.25});
  // Calls create_selector directly because make() passes the fixture's own state. Three selectors
  // take the other state from 20 to 17.
  for (int i = 0; i < 3; ++i) end_selector(create_selector("boltzman", &p.pop, other));
  EXPECT_EQ(other.boltzman_temperature, 17.0);
  EXPECT_EQ(schedule(2), (std::vector<double>{20, 19}));
  EXPECT_EQ(other.boltzman_temperature, 17.0);
}

// A weight is the base raised to fitness / temperature: at temperature 2, fitness 1.0 gives the
// exponent 0.5 and fitness 0 gives weight 1. The first selector works with 2 itself, as the fall
// comes after the weights are set.
TEST_F(Boltzman, WeightsUseTheTwelveDecimalBase) {
  add_parameter("boltzman_hi", "2", 0);
  start_boltzman_temperature(run_.selection);
  hand_population p({1.0, 0.5, 0.0});
  selector* sel = make("boltzman", p);
  const std::vector<double> w = slot_weights(sel);
  const double base = 2.718281828459;
  EXPECT_DOUBLE_EQ(w[0], std::pow(base, 0.5));
  EXPECT_DOUBLE_EQ(w[1], std::pow(base, 0.25));
  EXPECT_EQ(w[2], 1.0);
  EXPECT_EQ(table_of(sel).slots[1].cumulative, std::pow(base, 0.5));
  // The shortened base moves the result by about 1e-14, enough for an exact comparison to tell it
  // from std::exp. Changing the base would therefore change stored tables and possibly picks.
  EXPECT_NE(table_of(sel).slots[1].cumulative, std::exp(0.5));
  end_selector(sel);
}

// The three selectors see temperatures 0.5, 0.375 and 0.25, so the common weight grows (exponents
// 1.5, 2 and 3) while the shares stay equal.
TEST_F(Boltzman, EqualFitnessIsUniformAtAnyTemperature) {
  add_parameter("boltzman_hi", "0.5", 0);
  add_parameter("boltzman_step", "0.125", 0);
  start_boltzman_temperature(run_.selection);
  hand_population p(5, 0.75);
  for (int i = 0; i < 3; ++i) {
    selector* sel = make("boltzman", p);
    for (double w : slot_weights(sel)) EXPECT_DOUBLE_EQ(w, slot_weights(sel)[0]);
    end_selector(sel);
  }
}

// Fitness cannot be divided by a temperature of 0, so the individuals with the highest fitness get
// weight 1 and the others 0. The total is 2, hence a draw below 0.5 lands on individual 1 and any
// other on individual 2.
TEST_F(Boltzman, AtTemperatureZeroOnlyTheFittestShareTheWheel) {
  add_parameter("boltzman_hi", "0", 0);
  start_boltzman_temperature(run_.selection);
  hand_population p({0.2, 0.9, 0.9, 0.1});
  selector* sel = make("boltzman", p);
  EXPECT_EQ(slot_weights(sel), (std::vector<double>{0, 1, 1, 0}));
  for (int n = 0; n < 50; ++n) {
    ASSERT_EQ(pick(sel), random_double(twin) < 0.5 ? 1 : 2);
  }
  EXPECT_TRUE(in_step_with_twin());
  end_selector(sel);
  EXPECT_EQ(run_.selection.boltzman_temperature, 0.0) << "low is 0 by default";
}

// 1.0 / 0.001 asks for the base to the power 1000, beyond the range of a double, while 0.2 gives a
// finite power of 200. One overflow is enough to switch the whole table to the weights 1 and 0.
// Step 0 keeps the temperature at 0.001 for the second selector, whose largest power, 500, still
// fits.
TEST_F(Boltzman, OverflowingWeightsFallBackToTheFittest) {
  add_parameter("boltzman_hi", "0.001", 0);
  add_parameter("boltzman_step", "0", 0);
  start_boltzman_temperature(run_.selection);
  hand_population overflowing({1.0, 0.2, 1.0});
  selector* sel = make("boltzman", overflowing);
  EXPECT_EQ(slot_weights(sel), (std::vector<double>{1, 0, 1}));
  end_selector(sel);

  // Small but finite weights are kept exactly.
  hand_population finite({0.5, 0.2});
  sel = make("boltzman", finite);
  EXPECT_EQ(table_of(sel).slots[1].cumulative, std::pow(2.718281828459, 0.5 / 0.001));
  end_selector(sel);
}

class Sigma : public SelectionTest {};

// The weight is 1 + (fitness - mean) / (2 * sd), with the squared deviations divided by n - 1.
// Here the mean is 0.4 and sd = sqrt((0.04 + 0.04) / 1), about 0.283, so the weights are 1 -/+
// 0.354.
TEST_F(Sigma, WeightsMeasureTheDistanceFromTheMean) {
  hand_population p({0.2, 0.6});
  selector* sel = make("sigma", p);
  const std::vector<double> w = slot_weights(sel);
  EXPECT_NEAR(w[0], 0.646, 0.0005);
  EXPECT_NEAR(w[1], 1.354, 0.0005);
  const double sd = std::sqrt(0.08);
  EXPECT_NEAR(w[0], 1.0 - 0.2 / (2.0 * sd), 1e-12);
  EXPECT_NEAR(table_of(sel).total_weight, 2.0, 1e-12);
  end_selector(sel);
}

// Equal values make sd 0, and a single individual makes n - 1 zero; both cases must avoid the
// division and give weight 1.
TEST_F(Sigma, NoSpreadGivesEveryoneWeightOne) {
  hand_population equal(4, 0.5);
  selector* sel = make("sigma", equal);
  EXPECT_EQ(slot_weights(sel), (std::vector<double>{1, 1, 1, 1}));
  end_selector(sel);

  hand_population one({0.1});
  sel = make("sigma", one);
  EXPECT_EQ(slot_weights(sel), (std::vector<double>{1}));
  EXPECT_EQ(pick(sel), 0);
  end_selector(sel);
}

// The mean is 0.9 and sd about 0.316, so individual 0 weighs about -0.42 and the others about
// 1.16. The running sums start 0, -0.42, 0.74 and so are not ascending throughout, which is why
// the test repeats the bisection itself instead of scanning for the first larger sum.
TEST_F(Sigma, NegativeWeightsStillPickByBisection) {
  hand_population p({0.0, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  selector* sel = make("sigma", p);
  const roulette_table& t = table_of(sel);
  ASSERT_LT(slot_weights(sel)[0], 0.0);
  for (int n = 0; n < 200; ++n) {
    const double r = random_double(twin) * t.total_weight;
    int lo = 0;
    int hi = t.slot_count;
    // The chosen slot stays within lo + 1 to hi. For r = 3, hi goes from 10 to 5, lo to 2 and then
    // 3, and hi to 4, which is individual 3.
    while (lo < hi - 1) {
      const int mid = (lo + hi) / 2;
      (r >= t.slots[mid].cumulative ? lo : hi) = mid;
    }
    const int k = pick(sel);
    ASSERT_EQ(k, t.slots[hi].individual_index);
    ASSERT_TRUE(k >= 0 && k < 10);
  }
  end_selector(sel);
}

}  // namespace
}  // namespace vorlo::testing
