// Individuals and populations: creation, measuring, copying and freeing with
// the constant references they hold.
#include "kernel/population/population.h"

#include "kernel/population/initial.h"
#include "tests/population/test_set.h"

namespace vorlo::testing {
namespace {

// A tree with no contents yet is marked by null cells together with a cell count of -1, and a new
// individual already asks for evaluation. The inner loop's bound of 2 must match the tree count
// given to build().
TEST_F(PopulationTest, NewPopulationHasFreshIndividuals) {
  build(2);
  population_ptr p(allocate_population(layout(), 5));
  EXPECT_EQ(p->size, 5);
  EXPECT_EQ(p->next, 0);
  for (int i = 0; i < 5; ++i) {
    const individual& ind = p->individuals[i];
    EXPECT_EQ(ind.needs_evaluation, 1);
    EXPECT_EQ(ind.flags, 0);
    for (int t = 0; t < 2; ++t) {
      EXPECT_EQ(ind.trees[t].cells, nullptr);
      EXPECT_EQ(ind.trees[t].cell_count, -1);
    }
  }
}

TEST_F(PopulationTest, SizeAddsTheTreesAndDepthTakesTheDeepest) {
  build(2);
  // Size counts nodes: add x add y x gives 5 and neg ifz y x add y x gives 7, so the skip cells of
  // the lazy ifz are not counted. Depth counts the steps from the root: 2 for the first tree, 3
  // for the second, and the larger one wins. A lone terminal has depth 0.
  auto p = individual_of(session(), {" (add x (add y x))", " (neg (ifz y x (add y x)))"});
  EXPECT_EQ(individual_size(layout(), p->individuals[0]), 5 + 7);
  EXPECT_EQ(individual_depth(layout(), p->individuals[0]), 3);
  auto q = individual_of(session(), {" x", " (neg (neg (neg y)))"});
  EXPECT_EQ(individual_size(layout(), q->individuals[0]), 5);
  EXPECT_EQ(individual_depth(layout(), q->individuals[0]), 3);
  auto r = individual_of(session(), {" x", " y"});
  EXPECT_EQ(individual_depth(layout(), r->individuals[0]), 0);
}

TEST_F(PopulationTest, DuplicateCopiesTreesAndFitnessButNoReferences) {
  build(1);
  set_parameters({{"pop_size", "1"}, {"init.depth", "3"}, {"init.method", "full"}});
  subpop_set* set = create_initial_populations(layout(), storage());
  individual& source = set->populations[0]->individuals[0];
  // The values set here differ from those of a fresh individual, for instance 0 against 1 for
  // needs_evaluation, so the checks below cannot pass on a destination that was left untouched.
  source.raw_fitness = 3.5;
  source.standardized_fitness = 1.5;
  source.adjusted_fitness = 0.4;
  source.hits = 9;
  source.needs_evaluation = 0;
  source.flags = individual_taken_flag;
  const std::map<const erc_block*, int> before = constant_uses(*set->populations[0]);
  const std::string source_nodes = node_list(source.trees[0]);

  population_ptr copy(allocate_population(layout(), 1));
  individual& destination = copy->individuals[0];
  duplicate_individual(layout(), destination, source);
  EXPECT_EQ(node_list(destination.trees[0]), source_nodes);
  EXPECT_EQ(destination.trees[0].cell_count, source.trees[0].cell_count);
  EXPECT_EQ(destination.trees[0].node_count, source.trees[0].node_count);
  EXPECT_EQ(destination.raw_fitness, 3.5);
  EXPECT_EQ(destination.standardized_fitness, 1.5);
  EXPECT_EQ(destination.adjusted_fitness, 0.4);
  EXPECT_EQ(destination.hits, 9);
  EXPECT_EQ(destination.needs_evaluation, 0);
  EXPECT_EQ(destination.flags, individual_taken_flag);
  // Duplicating leaves the counts as they were, so whoever stores the copy has to add its
  // references.
  for (const auto& [block, uses] : before) EXPECT_EQ(block->refcount, uses);

  // The copy holds references now, as a stored copy does, and outlives its
  // source.
  erc_ref_tree(destination.trees[0].cells, +1);
  // The reference must be taken before this call, and it also balances the release when the copy
  // itself is freed.
  free_subpop_set(set);
  EXPECT_EQ(node_list(destination.trees[0]), source_nodes);
  copy.reset();
}

TEST_F(PopulationTest, FreeingReleasesOneReferencePerOccurrence) {
  build(2, {{"pop_size", "50"}, {"multiple.subpops", "2"}});
  subpop_set* set = create_initial_populations(layout(), storage());
  std::map<const erc_block*, int> first = constant_uses(*set->populations[0]);
  std::map<const erc_block*, int> all = first;
  for (const auto& [block, uses] : constant_uses(*set->populations[1])) all[block] += uses;
  ASSERT_FALSE(all.empty());
  for (const auto& [block, uses] : all) EXPECT_EQ(block->refcount, uses);

  // A constant used 3 times in the first population and 2 times in the second starts at 5, drops
  // to 2 here and ends at 0. For a block found just in the second population, first[block] inserts
  // a 0, so its count must not change.
  free_population(set->populations[0]);
  // Cleared so that freeing the set does not free this population a second time.
  set->populations[0] = nullptr;
  for (const auto& [block, uses] : all) EXPECT_EQ(block->refcount, uses - first[block]);
  free_subpop_set(set);
  // The blocks can still be read at count 0, because freeing trees drops references while the pool
  // keeps the blocks until a collection.
  for (const auto& [block, uses] : all) EXPECT_EQ(block->refcount, 0);
}

}  // namespace
}  // namespace vorlo::testing
