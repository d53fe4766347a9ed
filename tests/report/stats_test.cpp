// Statistics records and saved individuals: the figures of one generation,
// the tie rules of best, worst and best-of lists, folding records together,
// and the reference counts that keep exactly the saved copies still listed.
#include "kernel/report/stats.h"

#include <gtest/gtest.h>

#include "kernel/base/memory.h"
#include "kernel/population/population.h"
#include "kernel/programs/tree.h"
#include "kernel/run/run.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "tests/report/test_app.h"

namespace vorlo {
namespace {

using testing::member;

// Each test works on a run opened only as far as its services, with the chain application's layout
// installed. Tests create and release the saved list and the records themselves; the fixture looks
// after the run and the population held in pop_.
class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    open_run(run_, run_stage::services);
    testing::use_test_application(run_.layout, run_.storage);
  }

  void TearDown() override {
    // Tests that keep their populations in local variables leave pop_ null, so this call also
    // receives null. The population goes before the run whose layout it was built from.
    free_population(pop_);
    pop_ = nullptr;
    close_run(run_);
  }

  // Five individuals: two share the best fitness, two the worst.
  population* five() {
    // Each row is depth, fitness and hits. A chain of depth d has 2 * d + 1 nodes, and the hits
    // all differ so that they can identify an individual.
    static const member members[] = {
        {1, 0.2, 5},  // 3 nodes
        {2, 0.5, 7},  // 5 nodes, first best
        {0, 0.1, 1},  // 1 node, first worst
        {3, 0.5, 2},  // 7 nodes, last best
        {1, 0.1, 9},  // 3 nodes
    };
    // Call this at most once per test: pop_ is overwritten without freeing what it held.
    pop_ = testing::make_population(run_.layout, members, 5);
    return pop_;
  }

  population* pop_ = nullptr;
  run run_;
  // Refers into run_, so it must stay declared after it.
  run_statistics& statistics_ = run_.statistics;
};

// Hits serve as a name tag: they tell which individual a list entry was copied from, even when
// fitness values are equal.
int listed_hits(const stats_record& r, int k) { return r.bestn[k]->individual_copy->hits; }

TEST_F(StatsTest, GenerationRecordHoldsTheFiguresAndTheTieRules) {
  saved_list_create(statistics_, run_.layout);
  stats_record* r = allocate_stats_records(1, 1);
  stats_compute(statistics_, r, five(), 7, 2);

  EXPECT_EQ(r->count, 5);
  EXPECT_EQ(r->nodes_max, 7);
  EXPECT_EQ(r->nodes_min, 1);
  // Sums over the five rows: nodes 3 + 5 + 1 + 7 + 3 = 19, depths 1 + 2 + 0 + 3 + 1 = 7, hits 5 +
  // 7 + 1 + 2 + 9 = 24.
  EXPECT_EQ(r->nodes_total, 19);
  EXPECT_EQ(r->depth_max, 3);
  EXPECT_EQ(r->depth_min, 0);
  EXPECT_EQ(r->depth_total, 7);
  // The extremes of hits are independent of fitness: the 9 belongs to one of the two worst
  // individuals, while hits_best below is 7.
  EXPECT_EQ(r->hits_max, 9);
  EXPECT_EQ(r->hits_min, 1);
  EXPECT_EQ(r->hits_total, 24);
  EXPECT_DOUBLE_EQ(r->fitness_total, 1.4);
  // Best and worst fields come from the first of equals ...
  EXPECT_DOUBLE_EQ(r->fitness_best, 0.5);
  EXPECT_EQ(r->nodes_best, 5);
  EXPECT_EQ(r->depth_best, 2);
  EXPECT_EQ(r->hits_best, 7);
  EXPECT_DOUBLE_EQ(r->fitness_worst, 0.1);
  EXPECT_EQ(r->nodes_worst, 1);
  EXPECT_EQ(r->depth_worst, 0);
  EXPECT_EQ(r->hits_worst, 1);
  EXPECT_EQ(r->best_generation, 7);
  EXPECT_EQ(r->worst_generation, 7);
  EXPECT_EQ(r->best_subpop, 2);
  EXPECT_EQ(r->worst_subpop, 2);
  // ... while the best-of list takes the last of equals.
  EXPECT_EQ(listed_hits(*r, 0), 2);
  EXPECT_EQ(r->bestn[0]->refcount, 1);
  // In the head of the saved list, refcount holds the number of saved copies; in the entries
  // behind it, the number of records listing that copy.
  EXPECT_EQ(statistics_.saved_list->refcount, 1);

  free_stats_records(r, 1);
  // The second argument is 0 because this test never called stats_init_run and so has no run
  // records to release.
  stats_free_run(statistics_, 0);
}

TEST_F(StatsTest, BestOfListRanksLaterEqualsFirstAndCopiesTheIndividuals) {
  saved_list_create(statistics_, run_.layout);
  stats_record* r = allocate_stats_records(1, 3);
  stats_compute(statistics_, r, five(), 0, 0);

  // The ranking is 0.5 (hits 2, the later row), 0.5 (hits 7), then 0.2 (hits 5); the two
  // individuals with 0.1 do not make a list of three.
  EXPECT_EQ(listed_hits(*r, 0), 2);
  EXPECT_EQ(listed_hits(*r, 1), 7);
  EXPECT_EQ(listed_hits(*r, 2), 5);
  EXPECT_EQ(statistics_.saved_list->refcount, 3);
  const individual& copy = *r->bestn[0]->individual_copy;
  // Row 3 is the later of the two best. Its saved tree must match cell for cell, with the node
  // count carried over.
  EXPECT_TRUE(same_cells(copy.trees[0], pop_->individuals[3].trees[0]));
  EXPECT_EQ(copy.trees[0].node_count, 7);
  EXPECT_EQ(copy.needs_evaluation, 0);

  free_stats_records(r, 1);
  stats_free_run(statistics_, 0);
}

TEST_F(StatsTest, PopulationOfOneIsBothBestAndWorst) {
  const member one[] = {{2, 0.25, 4}};
  pop_ = testing::make_population(run_.layout, one, 1);
  saved_list_create(statistics_, run_.layout);
  stats_record* r = allocate_stats_records(1, 1);
  // A single chain of depth 2 has 5 nodes, and every best and worst field has to be filled from
  // that same individual.
  stats_compute(statistics_, r, pop_, 3, 0);
  EXPECT_EQ(r->nodes_best, 5);
  EXPECT_EQ(r->nodes_worst, 5);
  EXPECT_EQ(r->depth_best, 2);
  EXPECT_EQ(r->depth_worst, 2);
  EXPECT_EQ(r->hits_best, 4);
  EXPECT_EQ(r->hits_worst, 4);
  EXPECT_DOUBLE_EQ(r->fitness_best, 0.25);
  EXPECT_DOUBLE_EQ(r->fitness_worst, 0.25);
  free_stats_records(r, 1);
  stats_free_run(statistics_, 0);
}

TEST_F(StatsTest, AccumulatingKeepsTheEarlierOfEqualBests) {
  const member first[] = {{1, 0.5, 1}, {2, 0.3, 2}};
  const member second[] = {{3, 0.5, 3}, {0, 0.1, 4}};
  population* a = testing::make_population(run_.layout, first, 2);
  population* b = testing::make_population(run_.layout, second, 2);
  saved_list_create(statistics_, run_.layout);
  // g[0] is the combined record, g[1] and g[2] belong to the two subpopulations, and each record
  // lists two individuals.
  stats_record* g = allocate_stats_records(3, 2);
  stats_compute(statistics_, &g[1], a, 4, 0);
  stats_compute(statistics_, &g[2], b, 4, 1);

  EXPECT_EQ(stats_accumulate(&g[0], &g[1]), 1);  // empty destination
  // The records have separate lists but share the saved copies behind them, which is why
  // accumulating raises a copy's refcount to 2 without copying the individual again.
  EXPECT_NE(g[0].bestn, g[1].bestn);
  EXPECT_EQ(g[1].bestn[0]->refcount, 2);
  EXPECT_EQ(stats_accumulate(&g[0], &g[2]), 0);  // equal best: no new best

  EXPECT_EQ(g[0].count, 4);
  EXPECT_EQ(g[0].nodes_total, 3 + 5 + 7 + 1);
  EXPECT_EQ(g[0].nodes_max, 7);
  EXPECT_EQ(g[0].nodes_min, 1);
  EXPECT_EQ(g[0].best_subpop, 0);
  EXPECT_EQ(g[0].hits_best, 1);
  // The best stays with subpopulation 0 on a tie, but 0.1 is strictly worse than 0.3, so the worst
  // moves to subpopulation 1.
  EXPECT_EQ(g[0].worst_subpop, 1);
  EXPECT_EQ(g[0].hits_worst, 4);
  EXPECT_DOUBLE_EQ(g[0].fitness_worst, 0.1);
  // Merged list: the destination's entry first among equals.
  EXPECT_EQ(listed_hits(g[0], 0), 1);
  // Merging 0.5 (hits 1), 0.3 (hits 2) with 0.5 (hits 3), 0.1 (hits 4) keeps hits 1 and 3. The
  // order among equals is the reverse of the one within a single population, where the later
  // individual leads.
  EXPECT_EQ(listed_hits(g[0], 1), 3);
  EXPECT_EQ(g[1].bestn[0]->refcount, 2);
  EXPECT_EQ(g[1].bestn[1]->refcount, 1);  // dropped from the merged list
  EXPECT_EQ(g[2].bestn[0]->refcount, 2);

  free_stats_records(g, 3);
  // Freeing the records only lowers the reference counts; the sweep then removes the copies that
  // nobody lists. The tail must return to the head so that the emptied list can be appended to
  // again.
  saved_sweep(statistics_);
  EXPECT_EQ(statistics_.saved_list->refcount, 0);
  EXPECT_EQ(statistics_.saved_tail, statistics_.saved_list);
  stats_free_run(statistics_, 0);
  free_population(a);
  free_population(b);
}

// Reports one generation the way the reports do, with one subpopulation.
int report_once(run_statistics& statistics, const population* pop, int generation) {
  stats_record* g = allocate_stats_records(2, statistics.run_stats[0].bestn_count);
  stats_compute(statistics, &g[1], pop, generation, 0);
  stats_accumulate(&g[0], &g[1]);
  // run_stats[1] follows the single subpopulation over the run and run_stats[0] the whole
  // population. The result of the latter tells whether the run has a new best.
  stats_accumulate(&statistics.run_stats[1], &g[1]);
  const int new_best = stats_accumulate(&statistics.run_stats[0], &g[0]);
  // The generation's records must go before the sweep, or their references would keep alive copies
  // that no run record lists.
  free_stats_records(g, 2);
  saved_sweep(statistics);
  return new_best;
}

// A long run of large trees sums more than 2^31 nodes: the run's count and
// totals keep counting instead of wrapping around.
TEST_F(StatsTest, RunTotalsGoBeyondTheRangeOfInt) {
  saved_list_create(statistics_, run_.layout);
  stats_record* generation = allocate_stats_records(1, 1);
  stats_compute(statistics_, generation, five(), 0, 0);
  // Every figure fits a 32-bit int on its own, but the second addition already passes 2147483647:
  // 1500000000 * 2 = 3000000000. Three additions give the totals expected below.
  generation->count = 1500000000;
  generation->nodes_total = 2000000000;
  generation->depth_total = 1800000000;
  generation->hits_total = 1900000000;
  stats_record* run = allocate_stats_records(1, 1);
  for (int g = 0; g < 3; ++g) stats_accumulate(run, generation);
  EXPECT_EQ(run->count, 4500000000);
  EXPECT_EQ(run->nodes_total, 6000000000);
  EXPECT_EQ(run->depth_total, 5400000000);
  EXPECT_EQ(run->hits_total, 5700000000);
  free_stats_records(run, 1);
  free_stats_records(generation, 1);
  stats_free_run(statistics_, 0);
}

TEST_F(StatsTest, RunRecordsKeepTheirBestAndTheSweepKeepsOnlyListedCopies) {
  add_parameter("output.bestn", "2", 3);
  // Taken after the parameter was set and compared before it is set again, so the parameter's own
  // storage does not disturb the balance.
  const std::int64_t in_use = memory_statistics().in_use;
  const member gen0[] = {{1, 0.5, 10}, {2, 0.2, 11}, {0, 0.1, 12}};
  const member gen1[] = {{1, 0.5, 20}, {1, 0.4, 21}, {0, 0.1, 22}};   // ties the best
  const member gen2[] = {{3, 0.9, 30}, {1, 0.05, 31}, {0, 0.1, 32}};  // beats it

  stats_init_run(statistics_, run_.layout, 1);
  ASSERT_EQ(statistics_.run_stats[0].bestn_count, 2);
  population* p = testing::make_population(run_.layout, gen0, 3);
  EXPECT_EQ(report_once(statistics_, p, 0), 1);
  free_population(p);
  p = testing::make_population(run_.layout, gen1, 3);
  // Equalling the best is no new best: generation 0 keeps the title and the first list place, and
  // the newcomer with hits 20 comes second.
  EXPECT_EQ(report_once(statistics_, p, 1), 0);
  EXPECT_EQ(statistics_.run_stats[0].best_generation, 0);
  EXPECT_EQ(listed_hits(statistics_.run_stats[0], 0), 10);
  EXPECT_EQ(listed_hits(statistics_.run_stats[0], 1), 20);
  EXPECT_EQ(statistics_.run_stats[0].count, 6);
  free_population(p);
  p = testing::make_population(run_.layout, gen2, 3);
  EXPECT_EQ(report_once(statistics_, p, 2), 1);
  EXPECT_EQ(statistics_.run_stats[0].best_generation, 2);
  // Generation 2 also brings a new worst, 0.05 against the earlier 0.1.
  EXPECT_EQ(statistics_.run_stats[0].worst_generation, 2);
  EXPECT_EQ(statistics_.run_stats[0].hits_best, 30);
  EXPECT_EQ(listed_hits(statistics_.run_stats[0], 0), 30);
  // With 0.9 in front, one place is left for the two copies with 0.5. The older one, hits 10,
  // keeps it and hits 20 drops out.
  EXPECT_EQ(listed_hits(statistics_.run_stats[0], 1), 10);
  free_population(p);

  // Both run records list the same two copies, so each is held twice.
  int saved = 0;
  // The walk starts behind the head, which holds the number of copies and no individual.
  for (saved_individual* s = statistics_.saved_list->link; s != nullptr; s = s->link, ++saved)
    EXPECT_EQ(s->refcount, 2);
  EXPECT_EQ(saved, 2);
  EXPECT_EQ(statistics_.saved_list->refcount, 2);

  stats_free_run(statistics_, 1);
  EXPECT_EQ(statistics_.run_stats, nullptr);
  EXPECT_EQ(statistics_.saved_list, nullptr);
  // All three populations were freed above, so any difference here would come from the statistics
  // records or saved copies.
  EXPECT_EQ(memory_statistics().in_use, in_use);
  add_parameter("output.bestn", "1", 3);
}

TEST_F(StatsTest, BestnBelowOneWarnsAndUsesOne) {
  add_parameter("output.bestn", "0", 3);
  ::testing::internal::CaptureStdout();
  stats_init_run(statistics_, run_.layout, 2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WARNING: \"output.bestn\" must be at least 1.  defaulting to 1.\n"),
            std::string::npos);
  // Two subpopulations need three records, with index 0 for the whole population. A count of -1
  // marks a record into which nothing has been folded yet.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(statistics_.run_stats[i].count, -1);
    EXPECT_EQ(statistics_.run_stats[i].bestn_count, 1);
  }
  stats_free_run(statistics_, 2);
  add_parameter("output.bestn", "1", 3);
}

}  // namespace
}  // namespace vorlo
