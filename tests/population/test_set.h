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

namespace vorlo::testing {

// Where constants draw their values from; the run's generator unless a
// reference generator is being replayed.
inline random_state* constant_source = &run_random;

inline gp_value no_op(eval_context&, int, const call_argument*) { return 0; }
inline void draw_constant(gp_value* value) { *value = random_int(*constant_source, 1000); }
inline const char* constant_text(gp_value value) {
  static char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

inline const function_def test_primitives[] = {
    {no_op, nullptr, nullptr, 2, "add", eager_function, -1, 0, 0, {0, 0, 0, 0}},
    {no_op, nullptr, nullptr, 1, "neg", eager_function, -1, 0, 0, {0, 0, 0, 0}},
    {no_op, nullptr, nullptr, 3, "ifz", lazy_function, -1, 0, 0, {0, 0, 0, 0}},
    {no_op, nullptr, nullptr, 0, "x", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
    {no_op, nullptr, nullptr, 0, "y", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
    {nullptr, draw_constant, constant_text, 0, "c", erc_terminal, -1, 0, 0, {0, 0, 0, 0}},
};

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
    function_def working[std::size(test_primitives)];
    std::copy(std::begin(test_primitives), std::end(test_primitives), working);
    function_set set;
    set.entries = working;
    set.size = static_cast<int>(std::size(test_primitives));
    const tree_request requests[] = {{0, 0, "A"}, {0, 0, "B"}};
    build_function_sets(layout(), &set, 1, requests, trees);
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
