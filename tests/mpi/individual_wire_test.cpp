// The address-free form of individuals: batches of random individuals of
// the four-tree calling application (eager, lazy and argless calls) and of
// an application with constants read back to the same trees, cell by cell,
// with the same figures and fitness bits; and words that are not a whole
// batch of this run's trees are refused.
#include "kernel/mpi/individual_wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kernel/programs/generate.h"
#include "tests/programs/program_fixture.h"

namespace vorlo::testing {
namespace {

using app_builder = void (*)(program_layout&);

class IndividualWire : public ProgramTest, public ::testing::WithParamInterface<app_builder> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    GetParam()(layout());
    const double odd[] = {1.0 / 3.0, -0.0, std::numeric_limits<double>::denorm_min(), 1e300};
    individuals_.resize(12);
    trees_.assign(individuals_.size(), std::vector<tree>(layout().tree_count));
    for (std::size_t i = 0; i < individuals_.size(); ++i) {
      individual& ind = individuals_[i];
      ind.trees = trees_[i].data();
      for (int t = 0; t < layout().tree_count; ++t) {
        reset_space(storage().spaces[0]);
        generate_grow(storage().spaces[0], storage().constants, 2 + static_cast<int>(i % 4),
                      layout().sets[layout().trees[t].function_set], layout().trees[t].return_type);
        tree_from_space(storage().spaces[0], ind.trees[t]);
      }
      ind.raw_fitness = odd[i % 4];
      ind.standardized_fitness = -odd[(i + 1) % 4];
      ind.adjusted_fitness = odd[(i + 2) % 4] * 7;
      ind.hits = static_cast<int>(i) - 5;
      ind.needs_evaluation = static_cast<int>(i % 2);
      ind.flags = static_cast<int>(i % 3);
    }
    begin_batch(words_);
    for (const individual& ind : individuals_) put_individual(words_, layout(), ind);
  }

  void TearDown() override {
    for (std::vector<tree>& trees : trees_) {
      for (tree& t : trees) free_tree(t);
    }
    ProgramTest::TearDown();
  }

  bool read(const wire& words) {
    return get_batch(words.data(), words.data() + words.size(), index_function_sets(layout()),
                     batch_);
  }

  std::vector<individual> individuals_;
  std::vector<std::vector<tree>> trees_;
  wire words_;
  individual_batch batch_;
};

// Walks two subtrees together; every node the same entry, every skip count
// and constant value the same. Returns the cell after the subtree of `a`.
const tree_cell* expect_same_subtree(const tree_cell* a, const tree_cell* b,
                                     const tree_cell*& b_end) {
  const function_def& f = *a->node;
  EXPECT_EQ(f.index, b->node->index);
  EXPECT_STREQ(f.name, b->node->name);
  ++a;
  ++b;
  if (f.arity == 0 && f.ephem_gen != nullptr) {
    EXPECT_EQ(a->constant->erc_value, b->constant->erc_value);
    b_end = b + 1;
    return a + 1;
  }
  const bool lazy = f.kind == lazy_function || f.kind == lazy_eval;
  if (lazy || f.kind == eager_function || f.kind == eager_eval) {
    for (int i = 0; i < f.arity; ++i) {
      if (lazy) {
        EXPECT_EQ(a->skip, b->skip);
        ++a;
        ++b;
      }
      a = expect_same_subtree(a, b, b);
    }
  }
  b_end = b;
  return a;
}

TEST_P(IndividualWire, BatchesReadBackToTheSameTreesFiguresAndFitnessBits) {
  ASSERT_TRUE(read(words_));
  ASSERT_EQ(batch_.individuals.size(), individuals_.size());
  for (std::size_t i = 0; i < individuals_.size(); ++i) {
    const individual& a = individuals_[i];
    const individual& b = batch_.individuals[i];
    EXPECT_EQ(std::memcmp(&a.raw_fitness, &b.raw_fitness, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&a.standardized_fitness, &b.standardized_fitness, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&a.adjusted_fitness, &b.adjusted_fitness, sizeof(double)), 0);
    EXPECT_EQ(a.hits, b.hits);
    EXPECT_EQ(a.needs_evaluation, b.needs_evaluation);
    EXPECT_EQ(a.flags, b.flags);
    for (int t = 0; t < layout().tree_count; ++t) {
      const tree& ta = a.trees[t];
      const tree& tb = b.trees[t];
      EXPECT_EQ(ta.cell_count, tb.cell_count);
      EXPECT_EQ(ta.node_count, tb.node_count);
      EXPECT_EQ(ta.function_count, tb.function_count);
      EXPECT_EQ(ta.depth, tb.depth);
      const tree_cell* b_end = nullptr;
      EXPECT_EQ(expect_same_subtree(ta.cells, tb.cells, b_end), ta.cells + ta.cell_count);
      EXPECT_EQ(b_end, tb.cells + tb.cell_count);
    }
  }
}

TEST_P(IndividualWire, WordsThatAreNotAWholeBatchAreRefused) {
  for (std::size_t length = 0; length < words_.size(); ++length) {
    const wire cut(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(read(cut)) << "cut to " << length << " words";
  }
  wire longer = words_;
  longer.push_back(0);
  EXPECT_FALSE(read(longer));
  // The first individual's first node: its fitness, then four figures.
  const std::size_t first_node = 3 + fitness_words + 4;
  for (wire_word bad : {-1, 1000}) {
    wire altered = words_;
    altered[first_node] = bad;
    EXPECT_FALSE(read(altered)) << "entry index " << bad;
  }
  wire miscounted = words_;
  miscounted[3 + fitness_words] += 1;  // the first tree's cell count
  EXPECT_FALSE(read(miscounted));
}

INSTANTIATE_TEST_SUITE_P(Applications, IndividualWire,
                         ::testing::Values(&build_calling_app, &build_constant_app));

}  // namespace
}  // namespace vorlo::testing
