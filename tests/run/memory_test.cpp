// The counting allocator's counters, its container adapter and the timers.
#include "kernel/base/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "kernel/base/timers.h"

namespace vorlo {
namespace {

// The memory tests take a snapshot of the allocator's process-wide counters, do some work and
// check the change, because other code may have allocated before them. Subtracting snapshots suits
// running totals but not max_allocated, a high-water mark, which is left out here and compared
// directly where it matters. Tests free what they allocate, so in_use should return to where it
// began. The timer test stands apart and works on plain values.
memory_counts difference(const memory_counts& after, const memory_counts& before) {
  memory_counts d;
  d.allocated = after.allocated - before.allocated;
  d.freed = after.freed - before.freed;
  d.in_use = after.in_use - before.in_use;
  d.malloced_blocks = after.malloced_blocks - before.malloced_blocks;
  d.realloced_blocks = after.realloced_blocks - before.realloced_blocks;
  d.freed_blocks = after.freed_blocks - before.freed_blocks;
  return d;
}

TEST(Memory, GrowShrinkAndReleaseAreCountedByRequestedSize) {
  memory_counts before = memory_statistics();
  void* block = mem_alloc(100);
  std::memset(block, 7, 100);
  block = mem_realloc(block, 150);
  EXPECT_EQ(static_cast<unsigned char*>(block)[99], 7);
  block = mem_realloc(block, 50);
  EXPECT_EQ(static_cast<unsigned char*>(block)[49], 7);
  mem_free(block);
  memory_counts after = memory_statistics();
  memory_counts d = difference(after, before);
  // Resizing counts only the change: 100 + 50 for growing gives 150 allocated, and 100 for
  // shrinking plus 50 for the release gives 150 freed.
  EXPECT_EQ(d.allocated, 150);
  EXPECT_EQ(d.freed, 150);
  EXPECT_EQ(d.allocated - d.freed, 0);
  EXPECT_EQ(d.in_use, 0);
  // The peak is 150 above the start, not 250, so the old and new block are not counted together
  // during a resize. An earlier, higher peak stands.
  EXPECT_EQ(after.max_allocated, std::max<std::int64_t>(before.max_allocated, before.in_use + 150));
  EXPECT_EQ(d.malloced_blocks, 1);
  EXPECT_EQ(d.realloced_blocks, 2);
  EXPECT_EQ(d.freed_blocks, 1);
}

TEST(Memory, NothingIsCountedForEmptyRequests) {
  memory_counts before = memory_statistics();
  EXPECT_EQ(mem_alloc(0), nullptr);
  mem_free(nullptr);
  memory_counts d = difference(memory_statistics(), before);
  EXPECT_EQ(d.allocated, 0);
  EXPECT_EQ(d.malloced_blocks, 0);
  EXPECT_EQ(d.freed_blocks, 0);
}

TEST(Memory, ReallocOfNoneIsAnAllocation) {
  memory_counts before = memory_statistics();
  void* block = mem_realloc(nullptr, 40);
  memory_counts d = difference(memory_statistics(), before);
  EXPECT_EQ(d.allocated, 40);
  EXPECT_EQ(d.malloced_blocks, 1);
  EXPECT_EQ(d.realloced_blocks, 0);
  mem_free(block);
}

TEST(Memory, BlocksAreAlignedForDoubles) {
  for (std::size_t size : {1, 3, 8, 17}) {
    void* block = mem_alloc(size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    mem_free(block);
  }
}

std::size_t refused_size = 0;
void remember_refusal(std::size_t size) { refused_size = size; }

TEST(Memory, ARefusedRequestReachesTheHandlerAndCountsNothing) {
  set_out_of_memory_handler(remember_refusal);
  memory_counts before = memory_statistics();
  // Close to the largest size_t, so no allocator can grant it.
  std::size_t huge = static_cast<std::size_t>(-1) - 8;
  EXPECT_EQ(mem_alloc(huge), nullptr);
  EXPECT_EQ(refused_size, huge);
  void* block = mem_alloc(8);
  EXPECT_EQ(mem_realloc(block, huge), nullptr);  // the old block stays valid
  mem_free(block);
  memory_counts d = difference(memory_statistics(), before);
  // Only the 8-byte block counts; neither refusal leaves a trace.
  EXPECT_EQ(d.malloced_blocks, 1);
  EXPECT_EQ(d.realloced_blocks, 0);
  EXPECT_EQ(d.in_use, 0);
  // The handler is global, so it is removed before other tests run.
  set_out_of_memory_handler(nullptr);
}

TEST(Memory, ContainersGoThroughTheCounter) {
  memory_counts before = memory_statistics();
  {
    vorlo::vector<int> numbers(1000, 3);
    vorlo::string text(200, 'x');
    unique<double> one = make_unique<double>(2.5);
    EXPECT_EQ(*one, 2.5);
    memory_counts during = difference(memory_statistics(), before);
    // A lower bound, since containers may request more than their contents need, such as a
    // string's terminator.
    EXPECT_GE(during.in_use, static_cast<std::int64_t>(1000 * sizeof(int) + 200 + sizeof(double)));
  }
  // The inner block has destroyed the containers by now, so their memory must be back.
  EXPECT_EQ(difference(memory_statistics(), before).in_use, 0);
}

TEST(Timers, ArithmeticAndFormat) {
  timer start = 100, end = 107, total = 0, elapsed = -1;
  timer_elapsed(elapsed, start, end);
  EXPECT_EQ(elapsed, 7);
  timer_accumulate(total, elapsed);
  timer_accumulate(total, 3);
  EXPECT_EQ(total, 10);
  EXPECT_STREQ(timer_format(elapsed), "7s wall");
  timer_clear(total);
  EXPECT_STREQ(timer_format(total), "0s wall");
  timer now = 0;
  timer_stamp(now);
  EXPECT_GT(now, 0);
}

}  // namespace
}  // namespace vorlo
