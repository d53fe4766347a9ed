// Shared set-up of the selection tests: populations built by hand from a list
// of adjusted fitness values, the run's generator seeded afresh with a twin
// generator that predicts its draws, and a check that every selector a test
// makes gives its memory back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "kernel/base/memory.h"
#include "kernel/population/population.h"
#include "kernel/run/run.h"
#include "kernel/selection/boltzman.h"
#include "kernel/selection/roulette.h"
#include "kernel/selection/selection.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"
#include "tests/support/fatal_exit.h"
#include "tests/support/text.h"

namespace vorlo::testing {

// A population whose individuals carry only adjusted fitness values.
struct hand_population {
  explicit hand_population(std::initializer_list<double> adjusted) : members(adjusted.size()) {
    int i = 0;
    for (double a : adjusted) members[i++].adjusted_fitness = a;
    pop.individuals = members.data();
    pop.size = static_cast<int>(members.size());
  }
  explicit hand_population(int n, double adjusted = 1.0) : members(n) {
    for (individual& ind : members) ind.adjusted_fitness = adjusted;
    pop.individuals = members.data();
    pop.size = n;
  }
  hand_population(const hand_population&) = delete;
  hand_population& operator=(const hand_population&) = delete;

  vector<individual> members;
  population pop;
};

class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.quiet = true;
    open_run(run_, run_stage::services);
    seed_random(run_random, 1);
    seed_random(twin, 1);
    start_boltzman_temperature(run_.selection);
    in_use_at_start = memory_statistics().in_use;
  }
  void TearDown() override {
    EXPECT_EQ(memory_statistics().in_use, in_use_at_start) << "a selector kept memory";
    close_run(run_);
    close_random(twin);
  }

  selector* make(const char* method_text, hand_population& p) {
    selector* sel = create_selector(method_text, &p.pop, run_.selection);
    EXPECT_NE(sel, nullptr) << method_text;
    return sel;
  }

  static int pick(selector* sel) { return sel->pick(sel); }

  static const roulette_table& table_of(selector* sel) {
    return *static_cast<const roulette_table*>(sel->data);
  }

  // Weight of each slot (from 1) of a roulette-wheel selector's table.
  static std::vector<double> slot_weights(selector* sel) {
    const roulette_table& t = table_of(sel);
    std::vector<double> w;
    for (int k = 1; k <= t.slot_count; ++k) {
      w.push_back(t.slots[k].cumulative - t.slots[k - 1].cumulative);
    }
    return w;
  }

  // True if the run's generator has made exactly the draws the twin made.
  bool in_step_with_twin() {
    return random_double(run_random) == random_double(twin) &&
           run_random.next_index == twin.next_index;
  }

  run run_;
  random_state twin;
  std::int64_t in_use_at_start = 0;
};

// Expects `statement` to end the process with status 1 after reporting the
// fatal error `message`.
#define EXPECT_FATAL(statement, message)                                                     \
  VORLO_EXPECT_FATAL_OUTPUT(                                                                 \
      statement, ::vorlo::test_support::literally(std::string("FATAL ERROR: ") + (message) + \
                                                  "\nexiting due to fatal error.\n"))

// A method text whose selector cannot be made, and the fatal error it gives.
struct fatal_case {
  const char* method_text;
  const char* message;
};

// Expects making a selector from each method text to end the run with its
// message.
template <std::size_t N>
void expect_fatal_on_create(const fatal_case (&cases)[N]) {
  hand_population p(4, 1.0);
  selection_state selection;
  for (const fatal_case& c : cases) {
    EXPECT_FATAL(create_selector(c.method_text, &p.pop, selection), c.message) << c.method_text;
  }
}

}  // namespace vorlo::testing
