// A small function set for the population tests, with a constant terminal so
// that reference counts can be followed: add (2 arguments), neg (1), ifz (3,
// lazy, so its trees carry skip cells), the terminals x and y, and the
// constant c, all of one type. Trees are named "A" and "B".
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "kernel/programs/walkers.h"
#include "tests/population/kernel_session.h"
#include "tests/support/test_primitives.h"

namespace vorlo::testing {

// Where constants draw their values from; the run's generator unless a
// reference generator is being replayed.
inline random_state* constant_source = &run_random;

inline void draw_constant(gp_value* value) { *value = random_int(*constant_source, 1000); }

class PopulationTest : public ::testing::Test {
 protected:
  // Builds the set for `trees` trees after the given settings (which may
  // switch primitives off with "app.use_<name>") and seeds the generator.
  // A test may build several times; each build replaces the sets before.
  void build(int trees, settings values = {}, int seed = 1) {
    free_function_sets(layout());
    set_parameters({{"init.method", "half_and_half"},
                    {"init.depth", "2-6"},
                    {"init.random_attempts", "100"},
                    {"multiple.subpops", "1"}});
    set_parameters(values);
    session_->open_streams();
    using namespace test_support;
    const std::vector<tree_request> requests = {{0, 0, "A"}, {0, 0, "B"}};
    build_tables(
        layout(),
        {{entry("add", eager_function, 2, zero), entry("neg", eager_function, 1, zero),
          entry("ifz", lazy_function, 3, zero), entry("x", normal_terminal, 0, zero),
          entry("y", normal_terminal, 0, zero), constant("c", draw_constant, number_text)}},
        {requests.begin(), requests.begin() + trees});
    read_tree_limits(layout());
    seed_random(run_random, seed);
  }
  void TearDown() override { session_.reset(); }

  kernel_session& session() { return *session_; }
  program_layout& layout() { return session_->layout(); }
  program_storage& storage() { return session_->storage(); }

 private:
  std::unique_ptr<kernel_session> session_ = std::make_unique<kernel_session>();
};

// The node names of a tree in prefix order, constants as "c=<value>".
inline std::string node_list(const tree& t) {
  std::string text;
  for (int n = 0; n < t.node_count; ++n) {
    const tree_cell* cell = nth_node(t.cells, n);
    if (!text.empty()) text += ' ';
    text += cell->node->name;
    if (cell->node->ephem_gen != nullptr) {
      text += '=';
      text += std::to_string(cell[1].constant->erc_value);
    }
  }
  return text;
}

// Every constant block referred to by the trees of the population, with the
// number of references.
inline std::map<const erc_block*, int> constant_uses(const population& p) {
  std::map<const erc_block*, int> uses;
  for (int i = 0; i < p.size; ++i)
    for (int t = 0; t < p.layout->tree_count; ++t) {
      const tree& tr = p.individuals[i].trees[t];
      for (int n = 0; n < tr.node_count; ++n) {
        const tree_cell* cell = nth_node(tr.cells, n);
        if (cell->node->ephem_gen != nullptr) ++uses[cell[1].constant];
      }
    }
  return uses;
}

}  // namespace vorlo::testing
