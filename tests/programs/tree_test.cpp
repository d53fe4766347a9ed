// Tree storage and the walkers, on the nine-cell example tree
// (if food-ahead move (progn2 left move)) of the ant's set.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/base/memory.h"
#include "kernel/programs/walkers.h"
#include "tests/programs/program_fixture.h"

namespace vorlo::testing {
namespace {

// Checks how trees are laid out in cells, walked, copied with replacements, shared and freed, and
// how the generation spaces they are built in grow. Most cases work on one example tree parsed in
// SetUp, whose cell positions are written out as offsets from its first cell. New trees are first
// written to space 0 and then taken out with tree_from_space, so a later parse or copy reuses that
// space. Trees pushed onto trees_ are freed by the fixture, the others by the test itself, and
// differences in the memory statistics show when cells are really allocated or released.
class Trees : public ProgramTest {
 protected:
  void SetUp() override {
    // The base opens the run and its services first; the layout is built on top of them.
    ProgramTest::SetUp();
    build_ant_app(layout(), false);
    example = parse(" (if food-ahead move (progn2 left move))");
  }
  // A second record of a tree that the fixture also holds and frees at TearDown, so a test must
  // not free it.
  tree example;
};

TEST_F(Trees, ExampleIsNineCellsSixNodes) {
  // Six nodes plus one skip cell before each of the three arguments of the lazy "if". The eager
  // "progn2" has no skip cells, so its subtree takes 3 cells, the value of the last skip.
  EXPECT_EQ(example.cell_count, 9);
  EXPECT_EQ(example.node_count, 6);
  EXPECT_EQ(describe(example),
            (std::vector<std::string>{"if", "skip 1", "food-ahead", "skip 1", "move", "skip 3",
                                      "progn2", "left", "move"}));
}

TEST_F(Trees, CountsAndDepth) {
  EXPECT_EQ(count_nodes(example.cells), 6);
  EXPECT_EQ(count_functions(example.cells), 2);
  EXPECT_EQ(count_terminals(example.cells), 4);
  EXPECT_EQ(tree_depth(example.cells), 2);
  // Cell 6 is "progn2"; a walker given an inner node treats it as the root of its own subtree.
  EXPECT_EQ(tree_depth(example.cells + 6), 1);
}

TEST_F(Trees, NthNodeFunctionAndTerminal) {
  const tree_cell* c = example.cells;
  // Cells 1, 3 and 5 are missing because they hold skips, which the walkers pass over without
  // counting.
  const int node_cells[] = {0, 2, 4, 6, 7, 8};
  for (int n = 0; n < 6; ++n) EXPECT_EQ(nth_node(c, n), c + node_cells[n]) << n;
  // Numbers count from 0, so 6 is the first one past the six nodes.
  EXPECT_EQ(nth_node(c, 6), nullptr);
  EXPECT_EQ(nth_function(c, 0), c);
  EXPECT_EQ(nth_function(c, 1), c + 6);
  EXPECT_EQ(nth_function(c, 2), nullptr);
  EXPECT_EQ(nth_terminal(c, 0), c + 2);
  EXPECT_EQ(nth_terminal(c, 3), c + 8);
  EXPECT_EQ(nth_terminal(c, 4), nullptr);
}

TEST_F(Trees, NodeDepthOnlyForNodeCells) {
  const tree_cell* c = example.cells;
  EXPECT_EQ(node_depth(c, c), 0);
  EXPECT_EQ(node_depth(c, c + 6), 1);
  EXPECT_EQ(node_depth(c, c + 8), 2);
  EXPECT_EQ(node_depth(c, c + 1), -1);  // a skip cell
  EXPECT_EQ(node_depth(c, c + 9), -1);  // past the tree
}

TEST_F(Trees, SkipSubtreeStepsOverOneSubtree) {
  // From the root this is one past the last cell, the end of the tree; "progn2" is the last
  // argument and ends at the same place.
  EXPECT_EQ(skip_subtree(example.cells), example.cells + 9);
  EXPECT_EQ(skip_subtree(example.cells + 6), example.cells + 9);
  EXPECT_EQ(skip_subtree(example.cells + 2), example.cells + 3);
}

TEST_F(Trees, CopyWithReplacementRecomputesSkipCells) {
  // Parsed before the copy begins, because parsing and copying both write to space 0.
  const tree lone = parse(" move");
  const tree_cell* point = example.cells + 6;
  const tree_cell* replacement = lone.cells;
  int replaced = -1;
  copy_with_replacement(storage().spaces[0], example.cells, &point, &replacement, 1, &replaced);
  EXPECT_EQ(replaced, 1);
  tree copy;
  tree_from_space(storage().spaces[0], copy);
  // Hands the copy to the fixture to free.
  trees_.push_back(copy);
  // The three nodes of (progn2 left move) give way to one: 6 - 3 + 1 = 4, and the skip before that
  // argument falls from 3 to 1.
  EXPECT_EQ(copy.node_count, 4);
  EXPECT_EQ(describe(copy), (std::vector<std::string>{"if", "skip 1", "food-ahead", "skip 1",
                                                      "move", "skip 1", "move"}));
}

TEST_F(Trees, CopyWithReplacementGrowsALazyArgument) {
  const tree bigger = parse(" (progn3 left right (progn2 move move))");
  const tree_cell* points[] = {example.cells + 1, example.cells + 4};  // a skip cell never matches
  const tree_cell* replacements[] = {bigger.cells, bigger.cells};
  int replaced = 0;
  copy_with_replacement(storage().spaces[0], example.cells, points, replacements, 2, &replaced);
  // Two points were given but only the one at cell 4, the "move" node, was met in the walk over
  // nodes.
  EXPECT_EQ(replaced, 1);
  tree copy;
  tree_from_space(storage().spaces[0], copy);
  trees_.push_back(copy);
  EXPECT_EQ(text_of(copy.cells),
            " (if food-ahead (progn3 left right (progn2 move move)) (progn2 left move))");
  // Cell 3 is the skip before the replaced "move". It was 1 and is now 6, the cells of the new
  // subtree: progn3, left, right, progn2, move, move.
  EXPECT_EQ(copy.cells[3].skip, 6);
}

TEST_F(Trees, CopyWithoutListIsAnEqualTree) {
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int replaced = -1;
  copy_with_replacement(storage().spaces[0], example.cells, nullptr, nullptr, 0, &replaced);
  EXPECT_EQ(replaced, 0);
  tree copy;
  tree_from_space(storage().spaces[0], copy);
  trees_.push_back(copy);
  EXPECT_TRUE(same_cells(copy, example));
}

TEST_F(Trees, LoneTerminal) {
  const tree lone = parse(" left");
  EXPECT_EQ(lone.cell_count, 1);
  EXPECT_EQ(lone.node_count, 1);
  // Depth counts the steps below the root, so a single node has depth 0.
  EXPECT_EQ(tree_depth(lone.cells), 0);
  EXPECT_EQ(nth_node(lone.cells, 0), lone.cells);
  EXPECT_EQ(nth_terminal(lone.cells, 0), lone.cells);
  EXPECT_EQ(nth_function(lone.cells, 0), nullptr);
}

// Copies share the cells, which outlive every record but the last.
TEST_F(Trees, CopyAndFree) {
  const auto before = memory_statistics();
  tree copy;
  copy_tree(copy, example);
  // No block was allocated, so the copy uses the cells of `example`.
  EXPECT_EQ(memory_statistics().malloced_blocks, before.malloced_blocks);
  EXPECT_TRUE(same_cells(copy, example));
  EXPECT_EQ(copy.node_count, 6);
  EXPECT_EQ(copy.function_count, 2);
  EXPECT_EQ(copy.depth, 2);
  tree second;
  copy_tree(second, copy);
  free_tree(copy);
  // Freeing resets this record to null and -1 even though the cells live on for the other records.
  EXPECT_EQ(copy.cells, nullptr);
  EXPECT_EQ(copy.cell_count, -1);
  EXPECT_EQ(copy.node_count, -1);
  EXPECT_EQ(copy.depth, -1);
  free_tree(second);
  // Both copies are gone but `example` still holds the cells, so no block was released.
  EXPECT_EQ(memory_statistics().freed_blocks, before.freed_blocks);
  EXPECT_EQ(count_nodes(example.cells), 6);
  // The fixture keeps its own record of `example`, so the original freed
  // here is a tree of the test's own.
  tree original = test_support::tree_from_text(layout(), storage().spaces[0],
                                               " (if food-ahead move (progn2 left move))", 0);
  // Taken after the tree is made, so that only the frees below count.
  const auto made = memory_statistics();
  tree last;
  copy_tree(last, original);
  free_tree(original);
  // `last` still holds the cells, so freeing the record they were made for releases nothing; the
  // block goes with `last`, as the final check shows.
  EXPECT_EQ(memory_statistics().freed_blocks, made.freed_blocks);
  EXPECT_EQ(count_nodes(last.cells), 6);
  free_tree(last);
  EXPECT_EQ(memory_statistics().freed_blocks, made.freed_blocks + 1);
}

// A record beyond the most that one array's count holds gets an array of its
// own, with the same cells and root split; every array goes with its last
// record.
TEST_F(Trees, CopiesBeyondTheSharingCount) {
  tree original = test_support::tree_from_text(layout(), storage().spaces[0],
                                               " (if food-ahead move (progn2 left move))", 0);
  // Kept before copying, so that the copies have a split to carry over, including the one that
  // gets its own array.
  keep_split(original, find_root_split(original.cells));
  const auto before = memory_statistics();
  // With the original this makes 0x10000 records, one more than the 0xffff that an array can
  // count. The first 0xfffe copies share the original's cells and the last one causes the single
  // allocation expected below.
  std::vector<tree> copies(0xffff);
  for (tree& copy : copies) copy_tree(copy, original);
  EXPECT_EQ(memory_statistics().malloced_blocks, before.malloced_blocks + 1);
  const tree& own = copies.back();
  EXPECT_NE(own.cells, original.cells);
  EXPECT_TRUE(same_cells(own, original));
  EXPECT_EQ(own.depth, original.depth);
  EXPECT_EQ(split_of(own).cell, split_of(original).cell);
  EXPECT_EQ(split_of(own).terminals, split_of(original).terminals);
  for (tree& copy : copies) free_tree(copy);
  // Only the array of the last copy is released here; the shared one stays until the original is
  // freed.
  EXPECT_EQ(memory_statistics().freed_blocks, before.freed_blocks + 1);
  free_tree(original);
  EXPECT_EQ(memory_statistics().freed_blocks, before.freed_blocks + 2);
}

TEST_F(Trees, WalkersAllocateNothing) {
  const auto before = memory_statistics();
  const tree_cell* c = example.cells;
  int sum = count_nodes(c) + count_functions(c) + count_terminals(c) + tree_depth(c) +
            node_depth(c, c + 8);
  sum += nth_node(c, 5) != nullptr;
  sum += nth_terminal(c, 2) != nullptr;
  int replaced = 0;
  // The root is replaced by the tree itself, so the result is again nine cells, well within the
  // 100 of the space.
  copy_with_replacement(storage().spaces[0], c, &c, &c, 1, &replaced);  // fits the space: no growth
  const auto after = memory_statistics();
  // The walkers' results are 6, 2, 4, 2 and 2, and the two pointer checks add 1 each. Checking the
  // sum proves that the calls really did their work.
  EXPECT_EQ(sum, 6 + 2 + 4 + 2 + 2 + 2);
  EXPECT_EQ(after.malloced_blocks, before.malloced_blocks);
  EXPECT_EQ(after.realloced_blocks, before.realloced_blocks);
}

using Spaces = ProgramTest;

TEST_F(Spaces, GrowByHundredZeroedCells) {
  EXPECT_EQ(storage().spaces[0].capacity, 100);
  reset_space(storage().spaces[0]);
  // Filled with 7 so that the zeros checked after the reset cannot be left from the start.
  for (int i = 0; i < 100; ++i) next_cell(storage().spaces[0])->skip = 7;
  EXPECT_EQ(storage().spaces[0].capacity, 100);
  // A full space grows only when the next cell is asked for: cell 100 takes the capacity to 200
  // and the used count to 101.
  EXPECT_EQ(next_cell_index(storage().spaces[0]), 100);
  EXPECT_EQ(storage().spaces[0].capacity, 200);
  EXPECT_EQ(storage().spaces[0].used, 101);
  for (int i = 100; i < 200; ++i) ASSERT_EQ(storage().spaces[0].cells[i].skip, 0) << i;
  reset_space(storage().spaces[0]);
  EXPECT_EQ(storage().spaces[0].used, 0);
  // Cell 5 held 7, so the reset clears the cells as well as the count.
  EXPECT_EQ(storage().spaces[0].cells[5].skip, 0);
  EXPECT_EQ(storage().spaces[1].capacity, 100);
}

TEST_F(Spaces, TreeFromSpaceCopiesExactly) {
  build_constant_app(layout());
  const function_def* k = &layout().sets[0].entries[3];
  // The entry is found by its position in the table; this stops the test if the table's order
  // changes.
  ASSERT_STREQ(k->name, "k");
  reset_space(storage().spaces[0]);
  // A constant takes two cells, the node and then a pointer to its block, but counts as one node.
  next_cell(storage().spaces[0])->node = k;
  next_cell(storage().spaces[0])->constant = erc_new(storage().constants, k);
  tree t;
  tree_from_space(storage().spaces[0], t);
  trees_.push_back(t);
  EXPECT_EQ(t.cell_count, 2);
  EXPECT_EQ(t.node_count, 1);
  // The tree has an array of its own, and the space keeps its contents until it is reset.
  EXPECT_NE(t.cells, storage().spaces[0].cells);
  EXPECT_EQ(storage().spaces[0].used, 2);
}

}  // namespace
}  // namespace vorlo::testing
