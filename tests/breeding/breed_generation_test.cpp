// Breeding one generation: which phase fills which slot, with and without
// probabilistic operators, the start and end of every phase, and what
// happens to the old population and the constants.
#include <string>
#include <utility>
#include <vector>

#include "kernel/population/population.h"
#include "kernel/services/random.h"
#include "tests/breeding/breeding_fixture.h"

namespace vorlo::breeding_test {
namespace {

// Phases whose operations only log what they were asked to do. Phase k's
// context is its number; "pairs" phases write two individuals (one if only
// one slot is left), like crossover.
struct call {
  // Counted from 1, as in the context pointer and in the "phase 2" of the fatal message.
  int phase;
  // The first free slot when the operation was called, taken before it wrote anything.
  int next;
};
// Global because the phases are plain function pointers that have no other way to reach the test.
std::vector<call> calls;
std::vector<std::string> events;
// Indexed by phase number minus 1; it needs an entry for every phase that runs copy_first.
std::vector<bool> writes_pairs;

// The pointer value itself is the number, so it must never be dereferenced.
int phase_of(void* context) { return static_cast<int>(reinterpret_cast<std::intptr_t>(context)); }

void log_start(population*, void* context, selection_state&) {
  events.push_back("start " + std::to_string(phase_of(context)));
}
void log_end(void* context) { events.push_back("end " + std::to_string(phase_of(context))); }

// Logs the call, then fills slots with copies of the first old individual. Advancing new_pop->next
// is what tells the breeding loop that the phase made progress.
void copy_first(population* old_pop, population* new_pop, void* context, program_storage&) {
  int phase = phase_of(context);
  calls.push_back({phase, new_pop->next});
  int count = writes_pairs[phase - 1] ? 2 : 1;
  // The size check makes a pair phase write a single individual when it is called on the last
  // slot.
  for (int i = 0; i < count && new_pop->next < new_pop->size; ++i)
    duplicate_individual(*new_pop->layout, new_pop->individuals[new_pop->next++],
                         old_pop->individuals[0]);
}

class breed_generation_test : public breeding_fixture {
 protected:
  void SetUp() override {
    breeding_fixture::SetUp();
    use_trees({0});
    // The logs outlive a test, so they are emptied before each one.
    calls.clear();
    events.clear();
  }

  // Breeds a population of `size` through logging phases with these rates
  // and pair settings; returns the calls made.
  std::vector<call> breed_logged(int size, const std::vector<double>& rates,
                                 const std::vector<bool>& pairs, bool probabilistic = false) {
    writes_pairs = pairs;
    std::vector<breed_phase> phases(rates.size());
    for (std::size_t k = 0; k < rates.size(); ++k) {
      phases[k].rate = rates[k];
      phases[k].context = reinterpret_cast<void*>(static_cast<std::intptr_t>(k + 1));
      phases[k].start = log_start;
      phases[k].end = log_end;
      phases[k].operate = copy_first;
    }
    // The table borrows the vector's storage, so phases must outlive the breeding;
    // free_breed_table is not called on it.
    breed_table table{&layout, static_cast<int>(phases.size()), phases.data(), probabilistic};
    population* old_pop = make_population(std::vector<individual_text>(size, {{"k"}}));
    // Breeding takes over old_pop and frees it, which leaves just new_pop to free here.
    population* new_pop =
        breed_generation(old_pop, &table, selection, test_support::test_program_storage());
    EXPECT_EQ(new_pop->next, size);
    EXPECT_EQ(new_pop->size, size);
    free_population(new_pop);
    // Returns the whole log, which this function doesn't clear; a test that breeds twice must
    // clear it in between.
    return calls;
  }
};

TEST_F(breed_generation_test, WithoutProbabilisticOperatorsPhasesTakeTheirShareInOrder) {
  std::vector<call> made = breed_logged(500, {0.9, 0.1}, {true, false});
  // Phase 1 keeps a slot while slot / 500 is at most 0.9, so its last call is at slot 450. Calls
  // at 0, 2, ..., 450 make 226 and fill slots up to 451, leaving 452 to 499, 48 single copies, for
  // phase 2.
  ASSERT_EQ(made.size(), 226u + 48u);
  for (int i = 0; i < 226; ++i) {
    EXPECT_EQ(made[i].phase, 1);
    EXPECT_EQ(made[i].next, 2 * i);
  }
  for (int i = 0; i < 48; ++i) {
    EXPECT_EQ(made[226 + i].phase, 2);
    EXPECT_EQ(made[226 + i].next, 452 + i);
  }
}

TEST_F(breed_generation_test, RatesNeedNotAddUpToOne) {
  std::vector<call> scaled = breed_logged(101, {3, 1}, {false, false});
  // Without this, shares would also contain the 101 calls of the first breeding.
  calls.clear();
  std::vector<call> shares = breed_logged(101, {0.75, 0.25}, {false, false});
  ASSERT_EQ(scaled.size(), shares.size());
  for (std::size_t i = 0; i < scaled.size(); ++i) EXPECT_EQ(scaled[i].phase, shares[i].phase) << i;
  EXPECT_EQ(scaled[75].phase, 1);  // 75/101 x 4 = 2.97 is within phase 1's band
  EXPECT_EQ(scaled[76].phase, 2);  // 76/101 x 4 = 3.01 is not
}

TEST_F(breed_generation_test, ZeroRatePhaseStillTakesTheFirstSlotAndIsStartedAndEnded) {
  std::vector<call> made = breed_logged(10, {0, 1, 0}, {false, false, false});
  ASSERT_EQ(made.size(), 10u);
  // Slot 0 is at position 0, and the upper edge of a band belongs to it, so a rate of 0 still
  // covers this slot. Phase 3 gets no call because phase 2's band reaches the end.
  EXPECT_EQ(made[0].phase, 1);
  for (std::size_t i = 1; i < made.size(); ++i) EXPECT_EQ(made[i].phase, 2);
  EXPECT_EQ(events,
            (std::vector<std::string>{"start 1", "start 2", "start 3", "end 1", "end 2", "end 3"}));
}

TEST_F(breed_generation_test, OddPopulationOfPairsEndsWithOneChild) {
  std::vector<call> made = breed_logged(7, {1}, {true});
  // Calls at slots 0, 2, 4 and 6; the last finds room for one.
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made.back().next, 6);
}

TEST_F(breed_generation_test, ProbabilisticChoiceDrawsOnePerCall) {
  std::vector<double> rates = {0.2, 0.5, 0.3};
  std::vector<call> made = breed_logged(50, rates, {true, false, false}, true);
  // Replays the random stream from its seed, so the phases match just when breeding also started
  // from seed 1 and drew one number per call. A further draw would shift all later choices.
  seed_random(run_random, 1);
  int next = 0;
  for (const call& c : made) {
    double target = random_double(run_random) * (rates[0] + rates[1] + rates[2]);
    // The rates add up to 1, so a target of 0.2 or less picks phase 1, one up to 0.7 phase 2, and
    // a higher one phase 3.
    int expected = target <= rates[0] ? 1 : target <= rates[0] + rates[1] ? 2 : 3;
    EXPECT_EQ(c.phase, expected);
    EXPECT_EQ(c.next, next);
    // Phase 1 writes a pair and moves on by two, except at slot 49, where one place is left.
    next += expected == 1 && next + 1 < 50 ? 2 : 1;
  }
}

TEST_F(breed_generation_test, PhaseThatAddsNobodyEndsTheRunInsteadOfHanging) {
  breed_phase phases[2];
  phases[0].rate = 1;
  phases[0].operate = copy_first;
  phases[0].context = reinterpret_cast<void*>(std::intptr_t{1});
  phases[1].rate = 1;  // no operate
  // One entry is enough, as phase 2 never reaches copy_first.
  writes_pairs = {false};
  breed_table table{&layout, 2, phases, false};
  // The fatal error ends the process, so breeding runs in a child. Slots 0 and 1 go to phase 1;
  // slot 2 lies at 2/3 x 2 = 1.33, past its band, and goes to phase 2.
  outcome result = run_in_child([&] {
    population* old_pop = make_population({{{"a"}}, {{"b"}}, {{"a"}}});
    breed_generation(old_pop, &table, selection, test_support::test_program_storage());
  });
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.output, "FATAL ERROR: breeding phase 2 added no individual.\n");
}

TEST_F(breed_generation_test, NewPopulationHoldsTheConstantReferencesAndTheOldOneIsFreed) {
  set("probabilistic_operators", "0");
  population* old_pop = make_population({{{"seq k k"}, 1}, {{"if p k a"}, 2}, {{"k"}, 3}});
  breed_table* table =
      make_table({"crossover, select=random", "reproduction, select=best"}, {0.5, 0.5});
  population* new_pop =
      breed_generation(old_pop, table, selection, test_support::test_program_storage());
  // Checked after the old population is gone: a reference it failed to release would leave a count
  // too high, and one the copies failed to take would leave it too low.
  expect_exact_refcounts(*new_pop);
  free_population(new_pop);
  free_breed_table(table);
}

TEST_F(breed_generation_test, ReproductionOfTheBestFillsTheLastSlotsBestFirst) {
  set("probabilistic_operators", "0");
  std::vector<individual_text> texts;
  // 37 and 500 share no factor, so the fitnesses are 1 to 500 in mixed order without ties, and the
  // ranking is unambiguous.
  for (int i = 0; i < 500; ++i)
    texts.push_back({{i % 2 ? "seq a b" : "if p a b"}, (i * 37) % 500 + 1.0});
  population* old_pop = make_population(texts);
  breed_table* table =
      make_table({"crossover, select=random", "reproduction, select=best"}, {0.9, 0.1});
  population* new_pop =
      breed_generation(old_pop, table, selection, test_support::test_program_storage());
  for (int j = 0; j < 48; ++j) {
    const individual& copy = new_pop->individuals[452 + j];
    // The j-th best has adjusted fitness 500 - j.
    int index = static_cast<int>(copy.raw_fitness);
    // raw_fitness gives the individual's old index, from which its fitness is worked out again.
    // For j = 0 the index must be 27: 27 x 37 = 999, 999 % 500 = 499, plus 1 is 500.
    EXPECT_EQ((index * 37) % 500 + 1, 500 - j) << "slot " << 452 + j;
    EXPECT_EQ(copy.needs_evaluation, 0);
  }
  free_population(new_pop);
  free_breed_table(table);
}

}  // namespace
}  // namespace vorlo::breeding_test
