// The constant pool: growth in chunks, the chunk table, reference counts,
// collection order, the counters, and the checkpoint section.
#include "kernel/programs/erc.h"

#include <gtest/gtest.h>

#include "kernel/checkpoint/erc_section.h"
#include "tests/programs/program_fixture.h"

namespace vorlo::testing {
namespace {

// Runs the constant pool through its life: blocks are handed out, referenced by trees, collected,
// saved and loaded, and finally released. The tests share the pool in the fixture's storage and
// one constant terminal, k, from which new blocks draw their values. Blocks start without
// references, so a test sets counts or references a tree before it collects. The list and counter
// checks are gathered in one helper, called after steps that change the pool.
class Constants : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    build_constant_app(layout());
    // The index depends on the order of entries in build_constant_app, so the name is asserted
    // before a test can use the wrong primitive.
    k = &layout().sets[0].entries[3];
    ASSERT_STREQ(k->name, "k");
  }

  // Checks that the lists agree with the counters: an allocated block is either free or in use,
  // and those in use are the ones handed out and not yet collected. With 4 handed out and 2
  // collected from a fresh pool, 2 are in use and 998 free out of 1000. Both walks start at the
  // header's link, since the header itself is no block.
  void expect_invariants() {
    const erc_pool& p = storage().constants;
    EXPECT_EQ(p.free_count + p.in_use, p.allocated);
    EXPECT_EQ(p.in_use, p.handed_out - p.collected);
    int used = 0;
    for (const erc_block* b = p.used_header->link; b != nullptr; b = b->link) ++used;
    int free = 0;
    for (const erc_block* b = p.free_header->link; b != nullptr; b = b->link) ++free;
    EXPECT_EQ(used, p.in_use);
    EXPECT_EQ(free, p.free_count);
  }

  const function_def* k = nullptr;
};

TEST_F(Constants, FreshPool) {
  const erc_pool& p = storage().constants;
  EXPECT_EQ(p.allocated, 1000);
  EXPECT_EQ(p.free_count, 1000);
  EXPECT_EQ(p.chunk_count, 1);
  EXPECT_EQ(p.chunk_capacity, 10);
  EXPECT_EQ(p.in_use + p.handed_out + p.collected, 0);
  expect_invariants();
}

TEST_F(Constants, NewBlocksCarryTheirTerminalAndValue) {
  // A second generator with the same seed replays the draw, which matches as long as nothing else
  // draws from the run's generator before erc_new.
  random_state expected;
  seed_random(expected, 1);
  erc_block* b = erc_new(storage().constants, k);
  EXPECT_EQ(b->erc_value, random_int(expected, 100));
  EXPECT_EQ(b->function, k);
  // Creation takes no reference, so a collection before the block's tree is referenced would
  // reclaim it.
  EXPECT_EQ(b->refcount, 0);
  EXPECT_EQ(storage().constants.used_header->link, b);
  close_random(expected);
}

TEST_F(Constants, PoolGrowsByChunksOf500AndTheTableByTen) {
  // The first chunk holds 1000 blocks, so the 1001st request adds a chunk of 500.
  for (int i = 0; i < 1001; ++i) erc_new(storage().constants, k);
  const erc_pool& p = storage().constants;
  EXPECT_EQ(p.allocated, 1500);
  EXPECT_EQ(p.chunk_count, 2);
  EXPECT_EQ(p.chunk_capacity, 10);
  // Brings the total to 1000 + 9 * 500 = 5500 blocks, which uses up ten chunks and fills the chunk
  // table exactly. The next request needs an eleventh chunk, and with it a table of 20 entries.
  for (int i = 1001; i < 1000 + 9 * 500; ++i) erc_new(storage().constants, k);
  EXPECT_EQ(p.chunk_count, 10);
  EXPECT_EQ(p.chunk_capacity, 10);
  erc_new(storage().constants, k);
  EXPECT_EQ(p.chunk_count, 11);
  EXPECT_EQ(p.chunk_capacity, 20);
  EXPECT_EQ(p.allocated, 6000);
  expect_invariants();
}

TEST_F(Constants, CollectionReturnsUnreferencedBlocksLastCollectedFirstOut) {
  erc_block* a = erc_new(storage().constants, k);
  erc_block* b = erc_new(storage().constants, k);
  erc_block* c = erc_new(storage().constants, k);
  erc_block* d = erc_new(storage().constants, k);
  // Any count above 0 keeps a block; a and c stay at 0 and are reclaimed.
  b->refcount = 1;
  d->refcount = 2;
  erc_collect(storage().constants);
  const erc_pool& p = storage().constants;
  EXPECT_EQ(p.collected, 2);
  EXPECT_EQ(p.in_use, 2);
  EXPECT_EQ(p.used_header->link, d);  // survivors keep their order
  EXPECT_EQ(d->link, b);
  EXPECT_EQ(b->link, nullptr);
  // The used list was d c b a, so a was collected last and comes out first.
  EXPECT_EQ(erc_new(storage().constants, k), a);
  EXPECT_EQ(erc_new(storage().constants, k), c);
  expect_invariants();
  const erc_pool& counts = storage().constants;
  // Reused blocks count as handed out again, 4 + 2 = 6, while the collected total stays at 2, so 4
  // are in use. No chunk is added, because the free list served both requests.
  EXPECT_EQ(counts.handed_out, 6);
  EXPECT_EQ(counts.collected, 2);
  EXPECT_EQ(counts.chunk_count, 1);
  EXPECT_EQ(counts.allocated, 1000);
}

TEST_F(Constants, ReferenceCountsFollowTheTrees) {
  erc_block* a = erc_new(storage().constants, k);
  erc_block* b = erc_new(storage().constants, k);
  erc_block* by_index[] = {a, b};
  const erc_blocks_by_index table{by_index, 2};
  // The number after k: is an index into the table, so k:0 is a and k:1 is b. Parsing adds no
  // references itself.
  const tree t = parse(" (add k:0 (ifpos k:1 k:0 n))", 0, &table);
  // References are counted per occurrence: a stands twice in the tree and gets 2, b gets 1.
  erc_ref_tree(t.cells, 1);
  EXPECT_EQ(a->refcount, 2);
  EXPECT_EQ(b->refcount, 1);
  erc_ref_tree(t.cells, 1);
  erc_ref_tree(t.cells, -1);
  EXPECT_EQ(a->refcount, 2);
  erc_collect(storage().constants);
  EXPECT_EQ(storage().constants.collected, 0);
  // Drops both counts to 0, but the blocks stay in use until the collection that follows.
  erc_ref_tree(t.cells, -1);
  erc_collect(storage().constants);
  EXPECT_EQ(storage().constants.collected, 2);
}

TEST_F(Constants, MissingBlockInATreeIsFatal) {
  reset_space(storage().spaces[0]);
  next_cell(storage().spaces[0])->node = k;
  // A constant takes two cells, its node and then the pointer to its block; a null pointer there
  // is what must be caught.
  next_cell(storage().spaces[0])->constant = nullptr;
  tree t;
  tree_from_space(storage().spaces[0], t);
  trees_.push_back(t);
  EXPECT_FATAL(erc_ref_tree(t.cells, 1), literally("FATAL ERROR: aarg: this can't happen.\n"));
}

TEST_F(Constants, SectionListsTheUsedListAndIndexesBlocks) {
  erc_block* blocks[5];
  for (erc_block*& b : blocks) b = erc_new(storage().constants, k);
  blocks[1]->refcount = 3;
  // Four different bytes make the byte order visible: the section writes the value's bytes in hex,
  // lowest first, as 04030201, and then its text, 16909060.
  blocks[1]->erc_value = 0x01020304;
  blocks[4]->erc_value = -1;
  std::FILE* file = std::tmpfile();
  erc_indexes_by_block index = erc_write_section(storage().constants, file);
  const std::string text = file_text(file);
  EXPECT_EQ(text.substr(0, 13), "erc-count: 5\n");
  EXPECT_NE(text.find("\n0 0 ffffffff k #-1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n3 3 04030201 k #16909060\n"), std::string::npos) << text;
  // Indexes follow the used list, which has the newest block in front, so blocks[4] gets 0 and
  // blocks[1] gets 3.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(erc_index_of(index, blocks[i]), 4 - i);
  erc_free_indexes(index);

  // A copy, not a reference, so that the counters from before the load remain for comparison.
  const erc_pool before = storage().constants;
  std::rewind(file);
  erc_blocks_by_index loaded = erc_read_section(storage().constants, file, "gp000002.ckp");
  // The reader must stop right at the end of its section, since the next section of a checkpoint
  // is read from there.
  EXPECT_EQ(std::getc(file), EOF);
  std::fclose(file);
  const erc_pool& after = storage().constants;
  EXPECT_EQ(loaded.count, 5);
  EXPECT_EQ(after.free_count, before.free_count);
  // Loaded blocks come in a chunk of their own, sized to the section's count, and leave the free
  // list alone. They count as handed out, which keeps the invariants true.
  EXPECT_EQ(after.allocated, before.allocated + 5);
  EXPECT_EQ(after.in_use, before.in_use + 5);
  EXPECT_EQ(after.handed_out, before.handed_out + 5);
  EXPECT_EQ(after.chunk_count, before.chunk_count + 1);
  EXPECT_EQ(loaded.blocks[3]->refcount, 3);
  EXPECT_EQ(loaded.blocks[3]->erc_value, 0x01020304);
  EXPECT_EQ(loaded.blocks[0]->erc_value, -1);
  // The terminal's name in the file is not resolved on loading; the pointer stays null until a
  // tree names the block.
  EXPECT_EQ(loaded.blocks[0]->function, nullptr);
  EXPECT_EQ(after.used_header->link, loaded.blocks[0]);  // file order in front
  expect_invariants();

  // A loaded block that no tree named is written without a terminal.
  std::FILE* again = std::tmpfile();
  index = erc_write_section(storage().constants, again);
  EXPECT_NE(file_text(again).find("\n0 0 ffffffff - -\n"), std::string::npos);
  erc_free_indexes(index);
  std::fclose(again);
  erc_free_blocks_by_index(loaded);
}

TEST_F(Constants, EmptySectionLeavesThePoolAlone) {
  std::FILE* file = text_file("erc-count: 0\nsection: population\n");
  const erc_pool before = storage().constants;
  erc_blocks_by_index loaded = erc_read_section(storage().constants, file, "gp.ckp");
  EXPECT_EQ(loaded.blocks, nullptr);
  EXPECT_EQ(storage().constants.chunk_count, before.chunk_count);
  EXPECT_EQ(storage().constants.allocated, before.allocated);
  char line[32];
  // The line after an empty section must still be unread.
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_STREQ(line, "section: population\n");
  std::fclose(file);
}

TEST_F(Constants, MalformedSectionsAreFatal) {
  // In order: a count that is no number, a negative count, fewer lines than counted, an index that
  // does not start at 0, missing fields, a bad hex digit, a negative reference count, and too few
  // hex digits.
  const char* const texts[] = {
      "erc-count: x\n",
      "erc-count: -2\n",
      "erc-count: 2\n0 1 00000000 k 0\n",
      "erc-count: 1\n1 1 00000000 k 0\n",
      "erc-count: 2\n0 1 00000000\n0 1 00000000\n",
      "erc-count: 1\n0 1 0000000g k 0\n",
      "erc-count: 1\n0 -1 00000000 k 0\n",
      "erc-count: 1\n0 1 0000 k 0\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FATAL(erc_read_section(storage().constants, text_file(text), "gp.ckp"),
                 literally("FATAL ERROR: checkpoint file \"gp.ckp\" corrupted in erc section.\n"));
  }
}

TEST_F(Constants, PoolFreeReleasesEverythingAndKeepsTheCounts) {
  for (int i = 0; i < 1200; ++i) erc_new(storage().constants, k);
  erc_pool_free(storage().constants);
  const erc_pool& counts = storage().constants;
  EXPECT_EQ(counts.handed_out, 1200);
  // Freeing the pool counts the blocks still in use as collected, so the totals balance although
  // no collection ran. The chunk count also survives, at 2 for 1000 + 500 blocks.
  EXPECT_EQ(counts.collected, 1200);
  EXPECT_EQ(counts.chunk_count, 2);
  erc_pool_init(storage().constants);  // for the fixture's tear-down
}

}  // namespace
}  // namespace vorlo::testing
