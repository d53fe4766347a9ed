// Shared set-up of the exchange tests.
#include "tests/exchange/exchange_fixture.h"

#include <map>

#include "kernel/base/memory.h"
#include "kernel/exchange/exchange.h"
#include "kernel/programs/tree.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"
#include "tests/exchange/exchange_test_app.h"
#include "tests/support/test_services.h"

namespace vorlo::exchange_test {
namespace {

// The services live for the whole test program, as they do for a run; the
// .sys file goes to the test's working folder and the echo is off unless a
// test captures it.
class services_environment : public ::testing::Environment {
 public:
  void SetUp() override { test_support::start_test_program_services("exchange_test"); }
};

// Registered during static initialization, so it is in place before the tests start. googletest
// owns the object and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new services_environment);

}  // namespace

void exchange_fixture::SetUp() {
  use_application(test_application);
  initialize_parameters();
  build_layout(layout_);
  // The fixed seed starts each test from the same random state, whatever earlier tests drew.
  seed_random(run_random, 1);
}

void exchange_fixture::TearDown() {
  // A test that never called make_set has no set to free and no memory baseline to compare with.
  if (set_ != nullptr) {
    free_exchange_plan(plan_);
    free_subpop_set(set_);
    EXPECT_EQ(memory_statistics().in_use, memory_before_) << "memory not released";
  }
  // With the set freed, no tree refers to a constant, so each count must be back at zero. The
  // blocks are read before erc_collect runs on their store.
  for (const erc_block* block : constants_) EXPECT_EQ(block->refcount, 0);
  erc_collect(test_support::test_program_storage().constants);
  free_function_sets(layout_);
  free_parameters();
}

void exchange_fixture::set(const char* name, const char* value) {
  add_parameter(name, value, copy_name | copy_value);
}

subpop_set* exchange_fixture::make_set(const std::vector<std::vector<double>>& adjusted) {
  // The baseline precedes the first allocation for the set. Call make_set once per test: TearDown
  // frees only the set held last and compares with the last baseline.
  memory_before_ = memory_statistics().in_use;
  set_ = allocate_subpop_set(static_cast<int>(adjusted.size()));
  for (std::size_t s = 0; s < adjusted.size(); ++s) {
    population* pop = allocate_population(layout_, static_cast<int>(adjusted[s].size()));
    // One constant for the whole subpopulation: with 3 individuals of 2 trees each, its count
    // should reach 6, while each tree's own constant stays at 1.
    erc_block* shared =
        erc_new(test_support::test_program_storage().constants, k_constant(layout_));
    constants_.push_back(shared);
    for (int i = 0; i < pop->size; ++i) {
      individual& ind = pop->individuals[i];
      for (int t = 0; t < layout_.tree_count; ++t) {
        erc_block* own =
            erc_new(test_support::test_program_storage().constants, k_constant(layout_));
        constants_.push_back(own);
        // The five cells are in prefix order: add, k, own, k, shared. Each k is followed by the
        // cell holding its constant, which puts own at index 2, where identity() reads it.
        reset_space(test_support::test_program_storage().spaces[0]);
        next_cell(test_support::test_program_storage().spaces[0])->node = add_function(layout_);
        next_cell(test_support::test_program_storage().spaces[0])->node = k_constant(layout_);
        next_cell(test_support::test_program_storage().spaces[0])->constant = own;
        next_cell(test_support::test_program_storage().spaces[0])->node = k_constant(layout_);
        next_cell(test_support::test_program_storage().spaces[0])->constant = shared;
        tree_from_space(test_support::test_program_storage().spaces[0], ind.trees[t]);
        erc_ref_tree(ind.trees[t].cells, +1);
      }
      ind.adjusted_fitness = adjusted[s][i];
      // Subpopulation 2, individual 3 gets 2003, so raw fitness tells individuals apart while no
      // subpopulation has more than 1000.
      ind.raw_fitness = 1000.0 * static_cast<double>(s) + i;
      ind.standardized_fitness = ind.raw_fitness;
      ind.hits = i;
      ind.needs_evaluation = 0;
    }
    set_->populations[s] = pop;
  }
  return set_;
}

void exchange_fixture::expect_same_individual(const individual& a, const individual& b) const {
  for (int t = 0; t < layout_.tree_count; ++t)
    EXPECT_TRUE(same_cells(a.trees[t], b.trees[t])) << "tree " << t;
  EXPECT_EQ(a.raw_fitness, b.raw_fitness);
  EXPECT_EQ(a.standardized_fitness, b.standardized_fitness);
  EXPECT_EQ(a.adjusted_fitness, b.adjusted_fitness);
  EXPECT_EQ(a.hits, b.hits);
  EXPECT_EQ(a.needs_evaluation, b.needs_evaluation);
}

// Recounts the references from the trees themselves and compares the result with the stored
// counts, so a migration that copies or drops a tree without adjusting them shows up.
void exchange_fixture::expect_exact_refcounts() const {
  std::map<const erc_block*, int> references;
  for (int s = 0; s < set_->subpop_count; ++s) {
    const population* pop = set_->populations[s];
    for (int i = 0; i < pop->size; ++i)
      for (int t = 0; t < layout_.tree_count; ++t) {
        const tree& tr = pop->individuals[i].trees[t];
        // The extra ++c steps onto the constant's cell, which must not be read as a node. In (add
        // k k), c = 1 counts cell 2 and c = 3 counts cell 4.
        for (int c = 0; c < tr.cell_count; ++c)
          if (tr.cells[c].node->ephem_gen != nullptr) ++references[tr.cells[++c].constant];
      }
  }
  for (const erc_block* block : constants_) {
    // A constant that no tree holds any more is missing from the map and must have a count of
    // zero.
    auto found = references.find(block);
    EXPECT_EQ(block->refcount, found == references.end() ? 0 : found->second)
        << "constant " << block->erc_value;
  }
}

// Tests that one bit alone, so other flags may be set. Messages number subpopulations from 1,
// while at() counts from 0.
void exchange_fixture::expect_no_taken_flags() const {
  for (int s = 0; s < set_->subpop_count; ++s)
    for (int i = 0; i < set_->populations[s]->size; ++i)
      EXPECT_EQ(at(s, i).flags & individual_taken_flag, 0) << "subpop " << s + 1 << " #" << i;
}

}  // namespace vorlo::exchange_test
