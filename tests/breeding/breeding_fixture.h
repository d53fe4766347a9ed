// Shared set-up of the breeding tests: the kernel services breeding needs,
// trees written as prefix lists of primitive names, hand-made populations,
// and checks of memory, constant reference counts and tree shapes.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "kernel/breeding/breeding.h"
#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/tree.h"
#include "kernel/selection/selection.h"
#include "tests/support/console.h"
#include "tests/support/test_services.h"

namespace vorlo::breeding_test {

using test_support::captured_output;
using test_support::outcome;
using test_support::run_in_child;

// One individual of a hand-made population: a tree text per tree (names in
// prefix order separated by spaces, for example "if p a seq b a") and its
// adjusted fitness.
struct individual_text {
  std::vector<std::string> trees;
  double adjusted = 1.0;
};

// The tree as make_population reads it.
std::string text_of(const tree& t);
// Node types agree with argument types, the root has type 0, and every skip
// cell and count is right.
bool well_formed(const tree& t);
// Each constant block's refcount equals the number of tree cells of `pop`
// referring to it.
void expect_exact_refcounts(const population& pop);
// The tree and individual node and depth limits of the population's layout
// hold for every individual.
void expect_within_limits(const population& pop);
// The text of tree `t` with the subtree at `point` replaced by the one at
// `replacement`.
std::string replaced_text(const tree& t, const tree_cell* point, const tree_cell* replacement);
// run_random has made exactly `draws` draws since it was seeded with `seed`.
void expect_draws_since_seed(int seed, int draws);

class breeding_fixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the test's layout: tree t uses function set tree_sets[t].
  void use_trees(std::initializer_list<int> tree_sets);
  void set(const char* name, const char* value);

  // A population holding the trees, each taking its constant references.
  // Needs evaluation 0, raw fitness = the individual's index.
  population* make_population(const std::vector<individual_text>& individuals);

  // `size` individuals of random trees (grow or full, depth 0 to
  // max_depth), all within the layout's tree and individual limits, with
  // distinct adjusted fitness (index + 1).
  population* random_population(int size, int max_depth);

  // One generation bred by a table of the one operator text.
  population* breed_with(population* old_pop, const std::string& operator_text);

  // Breeds random populations through each operator text for several
  // generations; the limits hold in every one.
  void expect_limits_hold(const std::vector<std::string>& operator_texts);

  // Runs an operator's option parser on `options` for a phase of its own;
  // returns the messages written and stores the error count.
  std::string parse_messages(breed_operator_parser parse, const char* options, int* errors);

  // A table with one phase per operator text, each at rate 1 unless given.
  breed_table* make_table(const std::vector<std::string>& operators,
                          const std::vector<double>& rates = {});

  // The test's own layout, built by use_trees and released at the end; a
  // test may change its limits before it breeds.
  program_layout layout;
  // What the selectors of the bred generations share (no test here breeds
  // with "boltzman", the only method that keeps anything in it).
  selection_state selection;
  long long memory_before_ = 0;
  bool sets_built_ = false;
};

}  // namespace vorlo::breeding_test
