// The run's generator: its defined sequence, the seed rule and what a
// valid state is.
#include "kernel/services/random.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kernel/services/parameters.h"
#include "tests/support/fatal_exit.h"

namespace vorlo {
namespace {

// Pins down the generator by its exact output, since a change in the sequence would change every
// run that depends on a seed. A state is seeded, then each draw advances its table of 55 whole
// numbers and returns a fraction below 1. The later tests check which seeds and states keep that
// range, and how the run's own generator takes its seed from the parameters.
TEST(Random, SeedOneGivesTheDefinedSequence) {
  random_state state;
  seed_random(state, 1);
  const double expected[] = {0.7376905, 0.1391776, 0.785467, 0.065226, 0.5538065};
  for (double value : expected) EXPECT_DOUBLE_EQ(random_double(state), value);

  seed_random(state, 1);
  // The same draws scaled to 100 and cut down: 0.7376905 gives 73 and 0.065226 gives 6.
  for (int value : {73, 13, 78, 6, 55}) EXPECT_EQ(random_int(state, 100), value);
}

TEST(Random, TableHoldsWholeNumbersBelowTheModulus) {
  random_state state;
  seed_random(state, 424242);
  // Goes round the table 18 times and 10 steps further, so each slot has been replaced and the
  // index ends at 10.
  for (int i = 0; i < 1000; ++i) random_double(state);
  for (double value : state.table) {
    EXPECT_EQ(value, std::floor(value));
    EXPECT_GE(value, 0.0);
    EXPECT_LT(value, 10000000.0);
  }
  EXPECT_EQ(state.next_index, 1000 % 55);
}

TEST(Random, SeedRule) {
  for (int seed : {0, 1, 2, 1000, 1618033}) EXPECT_TRUE(random_seed_valid(seed)) << seed;
  // Just above seed_base the remainder turns negative; far enough beyond it
  // is positive again.
  for (int seed : {1618034, 6618032, -3381968}) EXPECT_FALSE(random_seed_valid(seed)) << seed;
  // The results fit seed_base minus seed, less the nearest multiple of the modulus. For 6618034
  // that is -5000001 + 10000000 = 4999999, which is valid; for 6618032 it stays at -4999999 and is
  // refused.
  for (int seed : {6618034, -3381966, 2147483647, -2147483647 - 1, 11618033}) {
    if (!random_seed_valid(seed)) continue;
    random_state state;
    seed_random(state, seed);
    for (int i = 0; i < 2000; ++i) {
      double value = random_double(state);
      ASSERT_GE(value, 0.0) << seed;
      ASSERT_LT(value, 1.0) << seed;
    }
  }
  // The loop passes over refused seeds, so this makes sure that at least this one was drawn from.
  EXPECT_TRUE(random_seed_valid(6618034));
}

TEST(Random, ValidStatesAreTheReachableOnes) {
  const struct {
    const char* damage;
    void (*apply)(random_state&);
  } cases[] = {
      {"modulus", [](random_state& s) { s.modulus = 1e6; }},
      {"seed base", [](random_state& s) { s.seed_base = 1.0; }},
      {"floor", [](random_state& s) { s.floor_value = -1.0; }},
      {"next index", [](random_state& s) { s.next_index = random_table_size; }},
      {"lag index", [](random_state& s) { s.lag_index = -1; }},
      {"fraction in the table", [](random_state& s) { s.table[7] = 0.5; }},
      {"modulus in the table", [](random_state& s) { s.table[54] = 10000000.0; }},
      {"negative in the table", [](random_state& s) { s.table[0] = -1.0; }},
  };
  random_state state;
  seed_random(state, 3);
  for (int i = 0; i < 100; ++i) random_double(state);
  EXPECT_TRUE(random_state_valid(state));
  for (const auto& c : cases) {
    // A fresh state for each row, so that a single damage is what gets it refused.
    random_state damaged;
    seed_random(damaged, 3);
    c.apply(damaged);
    EXPECT_FALSE(random_state_valid(damaged)) << c.damage;
  }
}

TEST(RandomDeathTest, SeedingFromParameters) {
  initialize_parameters();
  // With no seed in the database the default is used and also stored there.
  initialize_random_seed();
  EXPECT_STREQ(get_parameter("random_seed"), "1");
  EXPECT_DOUBLE_EQ(random_double(run_random), 0.7376905);
  // One above seed_base, the smallest step into the refused seeds.
  add_parameter("random_seed", "1618034", 0);
  EXPECT_EXIT(VORLO_AT_BOUNDARY(initialize_random_seed()), testing::ExitedWithCode(1),
              "exiting due to fatal error");
  free_parameters();
}

}  // namespace
}  // namespace vorlo
