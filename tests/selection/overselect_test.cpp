// "fitness_overselect": the split into a top group and the rest, its
// default cutoff, and its option errors.
#include <cmath>
#include <vector>

#include "tests/selection/selection_fixture.h"

namespace vorlo::testing {
namespace {

class Overselect : public SelectionTest {
 protected:
  // The individual of each slot (from 1) of the selector's table.
  static std::vector<int> slot_individuals(selector* sel) {
    const roulette_table& t = table_of(sel);
    std::vector<int> order;
    for (int k = 1; k <= t.slot_count; ++k) order.push_back(t.slots[k].individual_index);
    return order;
  }
  // Number of slots whose weight is (up to rounding) `scale` times a
  // fitness of 1.
  static int slots_scaled_by(selector* sel, double scale) {
    int n = 0;
    for (double w : slot_weights(sel)) n += std::fabs(w - scale) < 1e-9;
    return n;
  }
};

TEST_F(Overselect, OrdersLeastFitFirstAndScalesTheTwoGroups) {
  // Total 1.0; cutoff 0.5 puts in the lower group every slot whose
  // predecessors sum to less than 0.5.
  hand_population p({0.3, 0.1, 0.4, 0.2});
  selector* sel = make("fitness_overselect,cutoff=0.5,proportion=0.75", p);
  EXPECT_EQ(slot_individuals(sel), (std::vector<int>{1, 3, 0, 2}));
  const std::vector<double> w = slot_weights(sel);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_NEAR(w[0], 0.25 * 0.1, 1e-15);
  EXPECT_NEAR(w[1], 0.25 * 0.2, 1e-15);
  EXPECT_NEAR(w[2], 0.25 * 0.3, 1e-15);
  EXPECT_NEAR(w[3], 0.75 * 0.4, 1e-15);
  EXPECT_EQ(table_of(sel).total_weight, table_of(sel).slots[4].cumulative);

  // Each pick is one draw on the sorted wheel.
  for (int n = 0; n < 200; ++n) {
    const double r = random_double(twin) * table_of(sel).total_weight;
    int k = 1;
    while (k < 4 && !(r < table_of(sel).slots[k].cumulative)) ++k;
    ASSERT_EQ(pick(sel), table_of(sel).slots[k].individual_index);
  }
  EXPECT_TRUE(in_step_with_twin());
  end_selector(sel);
}

TEST_F(Overselect, EqualValuesKeepTheirIndexOrder) {
  hand_population p({0.5, 0.2, 0.5, 0.2, 0.5});
  selector* sel = make("fitness_overselect", p);
  EXPECT_EQ(slot_individuals(sel), (std::vector<int>{1, 3, 0, 2, 4}));
  end_selector(sel);
}

TEST_F(Overselect, CutoffOneMakesEveryoneTopAndZeroMakesEveryoneLower) {
  hand_population p(10, 1.0);
  selector* all_top = make("fitness_overselect,cutoff=1", p);
  EXPECT_EQ(slots_scaled_by(all_top, 0.8), 10);
  end_selector(all_top);

  selector* all_lower = make("fitness_overselect,cutoff=0", p);
  EXPECT_EQ(slots_scaled_by(all_lower, 1.0 - 0.8), 10);
  end_selector(all_lower);
}

TEST_F(Overselect, ProportionOneHalfWeighsLikeFitness) {
  hand_population p({0.3, 0.1, 0.4, 0.2});
  selector* sel = make("fitness_overselect, proportion = 0.5", p);
  const std::vector<int> order = slot_individuals(sel);
  const std::vector<double> w = slot_weights(sel);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(w[k], 0.5 * p.members[order[k]].adjusted_fitness, 1e-15);
  }
  end_selector(sel);
}

TEST_F(Overselect, DefaultCutoffDependsOnThePopulationSize) {
  // With equal fitness 1 the lower group is the slots whose predecessors
  // sum to less than (1 - cutoff) * n; the cutoff is 320/n when that lies in
  // [0, 1], else 0.32.
  const struct {
    int n;
    double cutoff;
  } cases[] = {{1000, 0.32}, {500, 0.64}, {320, 1.0}, {200, 0.32}};
  for (const auto& c : cases) {
    int lower = 0;
    while (lower < (1.0 - c.cutoff) * c.n) ++lower;
    hand_population p(c.n, 1.0);
    selector* sel = make("fitness_overselect", p);
    EXPECT_EQ(slots_scaled_by(sel, 1.0 - 0.8), lower) << c.n;
    EXPECT_EQ(slots_scaled_by(sel, 0.8), c.n - lower) << c.n;
    end_selector(sel);
  }
}

TEST_F(Overselect, OptionProblemsEndTheRun) {
  const fatal_case cases[] = {
      {"fitness_overselect,cutoff=1.5",
       "Overselected fitness cutoff out of range.  (fitness_overselect,cutoff=1.5)"},
      {"fitness_overselect,cutoff=-0.1,proportion=2",
       "Overselected fitness cutoff out of range.  (fitness_overselect,cutoff=-0.1,proportion=2)"},
      {"fitness_overselect,cutoff=nan",
       "Overselected fitness cutoff out of range.  (fitness_overselect,cutoff=nan)"},
      {"fitness_overselect, proportion=1.01",
       "Overselected fitness proportion out of range.  (fitness_overselect, proportion=1.01)"},
      {"fitness_overselect,cutof=0.5", "unknown fitness_overselect option \"cutof\"."},
      {"fitness_overselect,cutoff", "unknown fitness_overselect option \"cutoff\"."},
      {"fitness_overselect,cutoff=0.5)",
       "unmatched \")\" in fitness_overselect options.  (fitness_overselect,cutoff=0.5))"},
  };
  expect_fatal_on_create(cases);
}

}  // namespace
}  // namespace vorlo::testing
