// Shared set-up of the exchange tests: the kernel services a plan and a
// migration need, hand-built subpopulations of the test application's
// individuals, and checks that constants' reference counts and memory stay
// exact.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/exchange/exchange.h"
#include "kernel/population/population.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/tree.h"
#include "tests/exchange/exchange_test_app.h"
#include "tests/support/console.h"
#include "tests/support/test_services.h"

namespace vorlo::exchange_test {

using test_support::captured_output;
using test_support::outcome;
using test_support::run_in_child;

class exchange_fixture : public ::testing::Test {
 protected:
  static constexpr int trees = test_tree_count;

  void SetUp() override;
  void TearDown() override;

  void set(const char* name, const char* value);

  // A set of subpopulations; subpopulation s has one individual per entry of
  // adjusted[s], with that adjusted fitness. Every tree of an individual is
  // (add k k): a constant of its own and one shared by the whole
  // subpopulation. Parameters must be set before, memory is checked after.
  subpop_set* make_set(const std::vector<std::vector<double>>& adjusted);

  individual& at(int subpop, int index) const {
    return set_->populations[subpop]->individuals[index];
  }
  // The individual's own constant of tree 0, which tells individuals apart.
  static const erc_block* identity(const individual& ind) { return ind.trees[0].cells[2].constant; }
  // Every tree and every fitness field of a equal those of b.
  void expect_same_individual(const individual& a, const individual& b) const;
  // Every constant made by the fixture is counted once per tree cell that
  // refers to it, in every subpopulation.
  void expect_exact_refcounts() const;
  void expect_no_taken_flags() const;

  // The test's own layout: the application's function set for `trees` trees.
  program_layout layout_;
  subpop_set* set_ = nullptr;
  exchange_plan plan_;

 private:
  std::vector<erc_block*> constants_;
  long long memory_before_ = 0;
};

}  // namespace vorlo::exchange_test
