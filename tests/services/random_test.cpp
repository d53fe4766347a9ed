// The run's generator: its defined sequence, the seed rule, and the saved
// form used by checkpoints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kernel/run/memory.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"
#include "tests/support/fatal_exit.h"

namespace vorlo {
namespace {

TEST(Random, SeedOneGivesTheDefinedSequence) {
  random_state state;
  seed_random(state, 1);
  const double expected[] = {0.7376905, 0.1391776, 0.785467, 0.065226, 0.5538065};
  for (double value : expected) EXPECT_DOUBLE_EQ(random_double(state), value);

  seed_random(state, 1);
  for (int value : {73, 13, 78, 6, 55}) EXPECT_EQ(random_int(state, 100), value);
}

TEST(Random, TableHoldsWholeNumbersBelowTheModulus) {
  random_state state;
  seed_random(state, 424242);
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
  EXPECT_TRUE(random_seed_valid(6618034));
}

TEST(Random, SavedStateResumesTheSameSequence) {
  random_state first;
  seed_random(first, 97);
  for (int i = 0; i < 123; ++i) random_double(first);
  std::size_t size = 0;
  void* saved = copy_random_state(first, &size);
  EXPECT_EQ(size, 472u);
  random_state second;
  seed_random(second, 5);
  restore_random_state(second, saved);
  mem_free(saved);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(random_double(first), random_double(second));
}

TEST(Random, SavedFormLayout) {
  random_state state;
  seed_random(state, 1);
  std::size_t size = 0;
  unsigned char* saved = static_cast<unsigned char*>(copy_random_state(state, &size));
  double modulus = 0;
  int next = -1, lag = -1;
  std::memcpy(&modulus, saved, 8);
  std::memcpy(&next, saved + 464, 4);
  std::memcpy(&lag, saved + 468, 4);
  EXPECT_EQ(modulus, 10000000.0);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(lag, 31);
  mem_free(saved);
}

TEST(RandomDeathTest, DamagedSavedStateIsRefused) {
  random_state state;
  seed_random(state, 1);
  std::size_t size = 0;
  unsigned char* saved = static_cast<unsigned char*>(copy_random_state(state, &size));
  int bad_index = 99;
  std::memcpy(saved + 464, &bad_index, 4);
  EXPECT_EXIT(VORLO_AT_BOUNDARY(restore_random_state(state, saved)), testing::ExitedWithCode(1),
              "exiting due to fatal error");
  mem_free(saved);
}

TEST(RandomDeathTest, SeedingFromParameters) {
  initialize_parameters();
  initialize_random_seed();
  EXPECT_STREQ(get_parameter("random_seed"), "1");
  EXPECT_DOUBLE_EQ(random_double(run_random), 0.7376905);
  add_parameter("random_seed", "1618034", 0);
  EXPECT_EXIT(VORLO_AT_BOUNDARY(initialize_random_seed()), testing::ExitedWithCode(1), "exiting due to fatal error");
  free_parameters();
}

}  // namespace
}  // namespace vorlo
