// The properties the fast paths must keep: evaluation allocates nothing; the
// walkers give exactly what the plain walk of the stepping rule gives; a
// reset leaves every cell of a generation space 0, whatever was reserved or
// taken back before; copying with a replaced subtree builds the same cells
// as the plain step-by-step copy; a bred child assembled straight into its
// own array holds the cells of that copy and the figures of its walks.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ant/world.h"
#include "kernel/base/memory.h"
#include "kernel/breeding/point_choice.h"
#include "kernel/evaluation/local_evaluation.h"
#include "kernel/population/population.h"
#include "kernel/programs/cell_walk.h"
#include "kernel/programs/generate.h"
#include "kernel/programs/walkers.h"
#include "tests/ant/ant_fixture.h"
#include "tests/support/tree_texts.h"

namespace vorlo::testing {
namespace {

class HotPaths : public AntTest {
 protected:
  void SetUp() override {
    start_with({{"app.trail", santa_fe().c_str()}});
    seed_random(run_random, 4321);
  }
  void TearDown() override {
    for (tree& t : trees_) free_tree(t);
    AntTest::TearDown();
  }
  // Random trees of the ant's set as the initial generation draws them.
  const std::vector<tree>& random_trees(int count) {
    while (static_cast<int>(trees_.size()) < count) {
      reset_space(session().storage().spaces[0]);
      const int depth = 1 + random_int(run_random, 7);
      const int failed =
          random_double(run_random) < 0.5
              ? generate_full(session().storage().spaces[0], session().storage().constants, depth,
                              session().layout().sets[0], 0)
              : generate_grow(session().storage().spaces[0], session().storage().constants, depth,
                              session().layout().sets[0], 0);
      if (failed != 0) continue;
      tree t;
      tree_from_space(session().storage().spaces[0], t);
      trees_.push_back(t);
    }
    return trees_;
  }

 private:
  std::vector<tree> trees_;
};

// The walk as the stepping rule reads, one node at a time.
void plain_walk(const tree_cell*& cursor, int depth,
                const std::function<void(const tree_cell*, int)>& visit) {
  visit(cursor, depth);
  step_node(cursor, [&](const tree_cell*& argument) {
    plain_walk(argument, depth + 1, visit);
    return false;
  });
}

struct plain_figures {
  std::vector<const tree_cell*> nodes, functions, terminals;
  std::vector<int> depths;
  int depth = 0;
  const tree_cell* end = nullptr;
};

plain_figures plain(const tree_cell* first) {
  plain_figures f;
  const tree_cell* cursor = first;
  plain_walk(cursor, 0, [&](const tree_cell* node, int depth) {
    f.nodes.push_back(node);
    f.depths.push_back(depth);
    (node->node->arity == 0 ? f.terminals : f.functions).push_back(node);
    f.depth = std::max(f.depth, depth);
  });
  f.end = cursor;
  return f;
}

// Every skip cell holds the cell count of the argument after it.
bool skips_consistent(const tree_cell*& cursor) {
  const bool lazy = has_skip_cells(*cursor->node);
  bool consistent = true;
  step_node(cursor, [&](const tree_cell*& argument) {
    const tree_cell* start = argument;
    consistent = skips_consistent(argument) && consistent;
    if (lazy) consistent = consistent && start[-1].skip == argument - start;
    return false;
  });
  return consistent;
}

TEST_F(HotPaths, EvaluationAllocatesNothing) {
  population_ptr koza = individual_of(session(), {classic_program});
  std::vector<population_ptr> programs;
  for (const tree& t : random_trees(50)) {
    population_ptr p(allocate_population(session().layout(), 1));
    copy_tree(p->individuals[0].trees[0], t);
    programs.push_back(std::move(p));
  }
  const memory_counts before = memory_statistics();
  evaluate_individual(context(), &koza->individuals[0]);
  for (population_ptr& p : programs) evaluate_individual(context(), &p->individuals[0]);
  const memory_counts after = memory_statistics();
  EXPECT_EQ(after.malloced_blocks, before.malloced_blocks);
  EXPECT_EQ(after.realloced_blocks, before.realloced_blocks);
  EXPECT_EQ(after.allocated, before.allocated);
}

// Every walker on tree t gives what the plain walk gives.
void expect_walkers_agree(const tree& t) {
  const plain_figures f = plain(t.cells);
  ASSERT_EQ(count_nodes(t.cells), static_cast<int>(f.nodes.size()));
  ASSERT_EQ(t.node_count, static_cast<int>(f.nodes.size()));
  ASSERT_EQ(count_functions(t.cells), static_cast<int>(f.functions.size()));
  ASSERT_EQ(count_terminals(t.cells), static_cast<int>(f.terminals.size()));
  ASSERT_EQ(tree_depth(t.cells), f.depth);
  ASSERT_EQ(skip_subtree(t.cells), f.end);
  ASSERT_EQ(f.end, t.cells + t.cell_count);
  // The figures the tree record keeps.
  ASSERT_EQ(t.function_count, static_cast<int>(f.functions.size()));
  ASSERT_EQ(t.depth, f.depth);
  for (std::size_t n = 0; n <= f.nodes.size(); ++n) {
    ASSERT_EQ(nth_node(t.cells, static_cast<int>(n)), n < f.nodes.size() ? f.nodes[n] : nullptr);
    ASSERT_EQ(nth_function(t.cells, static_cast<int>(n)),
              n < f.functions.size() ? f.functions[n] : nullptr);
    ASSERT_EQ(nth_terminal(t.cells, static_cast<int>(n)),
              n < f.terminals.size() ? f.terminals[n] : nullptr);
    // The depth the draws hand to the depth limit.
    int depth = 0;
    ASSERT_EQ(nth_node(t.cells, static_cast<int>(n), &depth) != nullptr, n < f.nodes.size());
    ASSERT_EQ(depth, n < f.nodes.size() ? f.depths[n] : -1);
    const tree_cell* function = nth_function(t.cells, static_cast<int>(n), &depth);
    ASSERT_EQ(depth, function != nullptr ? node_depth(t.cells, function) : -1);
    const tree_cell* terminal = nth_terminal(t.cells, static_cast<int>(n), &depth);
    ASSERT_EQ(depth, terminal != nullptr ? node_depth(t.cells, terminal) : -1);
    // A walk started at the root's last argument finds the same node at the
    // same depth below the same skip cells, whatever the class drawn.
    using root_draw = const tree_cell* (*)(const tree_cell*, int, int*, node_path*);
    using split_draw = const tree_cell* (*)(const tree_cell*, int, root_split, int*, node_path*);
    const struct {
      root_draw from_root;
      split_draw from_split;
    } draws[] = {{nth_node, nth_node}, {nth_function, nth_function}, {nth_terminal, nth_terminal}};
    for (const auto& draw : draws) {
      node_path path;
      node_path path_from_split;
      int depth_from_split = 0;
      ASSERT_EQ(draw.from_root(t.cells, static_cast<int>(n), &depth, &path),
                draw.from_split(t.cells, static_cast<int>(n), find_root_split(t.cells),
                                &depth_from_split, &path_from_split));
      ASSERT_EQ(depth_from_split, depth);
      ASSERT_EQ(path_from_split.complete, path.complete);
      ASSERT_EQ(std::vector<int>(path_from_split.skip_cells,
                                 path_from_split.skip_cells + path_from_split.count),
                std::vector<int>(path.skip_cells, path.skip_cells + path.count));
    }
  }
  for (int c = 0; c < t.cell_count; ++c) {
    const tree_cell* cell = t.cells + c;
    int expected = -1;
    for (std::size_t k = 0; k < f.nodes.size(); ++k)
      if (f.nodes[k] == cell) expected = f.depths[k];
    ASSERT_EQ(node_depth(t.cells, cell), expected);
    if (expected >= 0) {
      const plain_figures g = plain(cell);
      ASSERT_EQ(skip_subtree(cell), g.end);
      ASSERT_EQ(tree_depth(cell), g.depth);
      for (int cap = 1; cap <= g.depth + 1; ++cap)
        ASSERT_EQ(tree_depth_up_to(cell, cap), std::min(g.depth, cap)) << "cap " << cap;
      const measured_subtree m = measure_subtree(cell);
      ASSERT_EQ(m.end, g.end);
      ASSERT_EQ(m.figures.nodes, static_cast<int>(g.nodes.size()));
      ASSERT_EQ(m.figures.functions, static_cast<int>(g.functions.size()));
      ASSERT_EQ(m.figures.depth, g.depth);
    }
  }
}

// Random trees, and a chain of lazy functions deeper than the room a point
// draw's stack has on the walk's own stack.
TEST_F(HotPaths, WalkersAgreeWithThePlainWalk) {
  for (const tree& t : random_trees(300)) expect_walkers_agree(t);
  std::string text;
  const int chain = 150;  // the stack grows twice
  for (int k = 0; k < chain; ++k) text += " (if food-ahead";
  text += " move";
  for (int k = 0; k < chain; ++k) text += " left)";
  tree deep =
      test_support::tree_from_text(session().layout(), session().storage().spaces[0], text, 0);
  expect_walkers_agree(deep);
  free_tree(deep);
}

// Each node of each tree replaced by the subtree of another tree: the copy
// holds the source's cells before the point, the replacement's, then the
// source's after the replaced subtree, with the skip cells recounted.
TEST_F(HotPaths, CopyWithReplacementMatchesThePlainCopy) {
  const std::vector<tree>& trees = random_trees(40);
  for (std::size_t i = 0; i + 1 < trees.size(); ++i) {
    const tree& source = trees[i];
    const tree& other = trees[i + 1];
    const plain_figures f = plain(source.cells);
    for (std::size_t k = 0; k < f.nodes.size(); ++k) {
      const tree_cell* point = f.nodes[k];
      const tree_cell* replacement = nth_node(other.cells, static_cast<int>(k) % other.node_count);
      int replaced = 0;
      copy_with_replacement(session().storage().spaces[0], source.cells, &point, &replacement, 1,
                            &replaced);
      ASSERT_EQ(replaced, 1);
      tree copy;
      tree_from_space(session().storage().spaces[0], copy);
      const plain_figures g = plain(copy.cells);
      ASSERT_EQ(g.end, copy.cells + copy.cell_count);
      const tree_cell* cursor = copy.cells;
      ASSERT_TRUE(skips_consistent(cursor));
      const int before = static_cast<int>(point - source.cells);
      const int removed = static_cast<int>(skip_subtree(point) - point);
      const int added = static_cast<int>(skip_subtree(replacement) - replacement);
      ASSERT_EQ(copy.cell_count, source.cell_count - removed + added);
      ASSERT_EQ(copy.node_count, source.node_count - count_nodes(point) + count_nodes(replacement));
      for (const tree_cell* node : g.nodes) {
        const int c = static_cast<int>(node - copy.cells);
        const tree_cell* from = c < before           ? source.cells + c
                                : c < before + added ? replacement + (c - before)
                                                     : source.cells + c - added + removed;
        ASSERT_EQ(node->node, from->node);
      }
      free_tree(copy);
    }
  }
}

// The child tree that write_child makes for `point` of `source` (drawn as
// node number `n`) replaced by `replacement`, with the cells and figures
// that the copy through the generation space and the walks give.
// Returns whether the child shares the parent's cells.
bool expect_child_as_copied(const program_layout& layout, generation_space& space,
                            const tree& source, int n, const tree_cell* replacement) {
  individual parent{};
  tree parent_tree = source;
  parent.trees = &parent_tree;
  point_tree drawn{};
  make_point_tree(drawn, layout, parent, 0, point_options{});
  subtree_change change{};
  change.parent_tree = &drawn;
  change.point = nth_node(source.cells, n, &change.point_depth, &drawn.path);
  change.removed = measure_subtree(change.point);
  change.replacement = replacement;
  change.inserted = measure_subtree(replacement);
  keep_split(source, find_root_split(source.cells));
  population* children = allocate_population(layout, 1);
  write_child(space, children, parent, drawn, &change, "botched");
  const tree& child = children->individuals[0].trees[0];
  const bool shared = child.cells == source.cells;
  // The root split the child takes from its parent is the one its cells
  // have; only a new root, or a child copied through the generation space,
  // leaves it to be found again.
  const root_split split = split_of(child);
  if (n > 0 && drawn.path.complete) {
    EXPECT_NE(split.cell, 0) << "node " << n;
  }
  if (split.cell != 0) {
    const root_split found = find_root_split(child.cells);
    EXPECT_EQ(split.cell, found.cell) << "node " << n;
    EXPECT_EQ(split.functions, found.functions) << "node " << n;
    EXPECT_EQ(split.terminals, found.terminals) << "node " << n;
  }

  int replaced = 0;
  copy_with_replacement(space, source.cells, &change.point, &replacement, 1, &replaced);
  tree copy;
  tree_from_space(space, copy);
  EXPECT_TRUE(same_cells(child, copy)) << "node " << n;
  EXPECT_EQ(child.node_count, count_nodes(copy.cells));
  EXPECT_EQ(child.function_count, count_functions(copy.cells));
  EXPECT_EQ(child.depth, tree_depth(copy.cells)) << "node " << n;
  free_tree(copy);
  free_tree(children->individuals[0].trees[0]);
  free_population(children);
  return shared;
}

// Every node of each tree replaced by a subtree of the next one, and by
// itself (the child then shares its parent's cells); and a point below more
// lazy ancestors than a path keeps, which takes the copy through the
// generation space instead.
TEST_F(HotPaths, BredChildHoldsTheCopyAndItsFigures) {
  const std::vector<tree>& trees = random_trees(40);
  for (std::size_t i = 0; i + 1 < trees.size(); ++i) {
    const tree& other = trees[i + 1];
    for (int n = 0; n < trees[i].node_count; ++n) {
      expect_child_as_copied(session().layout(), session().storage().spaces[0], trees[i], n,
                             nth_node(other.cells, n % other.node_count));
      EXPECT_TRUE(expect_child_as_copied(session().layout(), session().storage().spaces[0],
                                         trees[i], n, nth_node(trees[i].cells, n)));
    }
  }
  std::string text;
  const int chain = node_path::capacity + 6;
  for (int k = 0; k < chain; ++k) text += " (if food-ahead";
  text += " move";
  for (int k = 0; k < chain; ++k) text += " left)";
  tree deep =
      test_support::tree_from_text(session().layout(), session().storage().spaces[0], text, 0);
  for (int n : {2 * chain - 2, 2 * chain, 2 * chain + 1})
    expect_child_as_copied(session().layout(), session().storage().spaces[0], deep, n,
                           trees[0].cells);
  free_tree(deep);
}

TEST_F(HotPaths, ResetLeavesEveryCellZero) {
  auto all_zero = [this](int space) {
    const generation_space& s = session().storage().spaces[space];
    for (int c = 0; c < s.capacity; ++c)
      if (s.cells[c].skip != 0) return false;
    return true;
  };
  // Reserved, then taken back as the generators do when they backtrack.
  reset_space(session().storage().spaces[1]);
  for (int c = 0; c < 250; ++c) next_cell(session().storage().spaces[1])->skip = c + 1;
  session().storage().spaces[1].used = 17;
  reset_space(session().storage().spaces[1]);
  EXPECT_EQ(session().storage().spaces[1].used, 0);
  EXPECT_TRUE(all_zero(1));
  // Filled by a copy, then by a generator that fails half way.
  const tree& big = random_trees(60).back();
  int replaced = 0;
  const tree_cell* point = big.cells;
  const tree_cell* same = big.cells;
  copy_with_replacement(session().storage().spaces[1], big.cells, &point, &same, 1, &replaced);
  reset_space(session().storage().spaces[1]);
  EXPECT_TRUE(all_zero(1));
  for (int c = 0; c < 30; ++c) next_cell(session().storage().spaces[1])->skip = 7;
  session().storage().spaces[1].used = 0;
  reset_space(session().storage().spaces[1]);
  EXPECT_TRUE(all_zero(1));
}

}  // namespace
}  // namespace vorlo::testing
