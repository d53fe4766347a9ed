// The evaluation thread pool: every index of every batch is run exactly once,
// on a slot that belongs to the pool, whether the pool threads were still
// awake from the last batch or had gone to sleep; a batch whose tasks fail
// raises on the caller the failure a serial loop would have met first.
#include "kernel/evaluation/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "kernel/services/output.h"
#include "kernel/services/run_end.h"
#include "tests/support/console.h"

namespace vorlo {
namespace {

struct tally {
  std::vector<std::atomic<int>> runs;
  std::vector<std::atomic<int>> slot_of;
  explicit tally(int count) : runs(count), slot_of(count) {}
};

void count_run(void* job, int slot, int index) {
  auto& t = *static_cast<tally*>(job);
  t.runs[index].fetch_add(1, std::memory_order_relaxed);
  t.slot_of[index].store(slot, std::memory_order_relaxed);
}

void expect_each_once(const tally& t, int workers) {
  for (std::size_t i = 0; i < t.runs.size(); ++i) {
    ASSERT_EQ(t.runs[i].load(), 1) << "index " << i;
    const int slot = t.slot_of[i].load();
    ASSERT_TRUE(slot >= 0 && slot <= workers) << "index " << i << " slot " << slot;
  }
}

TEST(ThreadPool, EveryIndexRunsOnceOnAPoolSlot) {
  for (int workers : {1, 2, 7}) {
    thread_pool* pool = start_thread_pool(workers);
    for (int count : {0, 1, 2, 5, 63, 64, 65, 1000, 20000}) {
      SCOPED_TRACE(testing::Message() << workers << " workers, " << count << " indices");
      tally t(count);
      run_on_pool(pool, count_run, &t, count);
      expect_each_once(t, workers);
    }
    stop_thread_pool(pool);
  }
}

TEST(ThreadPool, BatchesFollowEachOtherAndAfterThePoolThreadsSlept) {
  constexpr int workers = 3;
  thread_pool* pool = start_thread_pool(workers);
  for (int batch = 0; batch < 300; ++batch) {
    if (batch % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int count = 1 + batch % 37;
    tally t(count);
    run_on_pool(pool, count_run, &t, count);
    expect_each_once(t, workers);
  }
  stop_thread_pool(pool);
}

// Indices that fail: with a fatal error naming them, or (`out_of_memory`)
// with the standard library's failure. The lowest fails late when `slow`,
// so that with several threads a higher one has most likely failed first.
struct failing_job {
  tally counts;
  std::vector<bool> fails;
  bool out_of_memory;
  int slow_index;
  failing_job(int count, const std::vector<int>& failing, bool memory, bool slow)
      : counts(count), fails(count), out_of_memory(memory), slow_index(-1) {
    for (int i : failing) fails[i] = true;
    if (slow) slow_index = *std::min_element(failing.begin(), failing.end());
  }
};

void fail_some(void* job, int slot, int index) {
  auto& j = *static_cast<failing_job*>(job);
  if (index == j.slow_index) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (j.fails[index] && j.out_of_memory) throw std::bad_alloc();
  if (j.fails[index]) fatal_error("item %d failed.", index);
  count_run(&j.counts, slot, index);
}

TEST(ThreadPool, LowestFailingIndexIsRaisedOnTheCallerAndThePoolGoesOn) {
  const struct {
    int count;
    std::vector<int> failing;
    bool out_of_memory;
    bool slow;
  } cases[] = {
      {1, {0}, false, false},
      {100, {99}, false, false},
      {1000, {3, 500, 999}, false, false},
      {1000, {640, 10, 11}, false, true},
      {20000, {19999, 12000}, false, true},
      {300, {150, 40}, true, false},
  };
  for (int workers : {1, 3, 7}) {
    thread_pool* pool = start_thread_pool(workers);
    for (const auto& c : cases) {
      const int lowest = *std::min_element(c.failing.begin(), c.failing.end());
      SCOPED_TRACE(testing::Message() << workers << " workers, " << c.count << " indices, "
                                      << lowest << " the first to fail");
      failing_job job(c.count, c.failing, c.out_of_memory, c.slow);
      int status = -1;
      const std::string console = test_support::captured_output([&] {
        status = within_run_boundary([&] {
          run_on_pool(pool, fail_some, &job, c.count);
          return 0;
        });
      });
      EXPECT_EQ(status, 1);
      EXPECT_EQ(console, c.out_of_memory
                             ? std::string("FATAL ERROR: out of memory.\n")
                             : "FATAL ERROR: item " + std::to_string(lowest) + " failed.\n");
      // Every index below the first failure ran, none twice; the rest may
      // have been skipped.
      for (int i = 0; i < c.count; ++i) {
        const int runs = job.counts.runs[i].load();
        if (i < lowest)
          ASSERT_EQ(runs, 1) << "index " << i;
        else
          ASSERT_LE(runs, job.fails[i] ? 0 : 1) << "index " << i;
      }
      tally next(500);
      run_on_pool(pool, count_run, &next, 500);
      expect_each_once(next, workers);
    }
    stop_thread_pool(pool);
  }
}

TEST(ThreadPool, StopsWhileItsThreadsSleepAndAcceptsNone) {
  thread_pool* pool = start_thread_pool(4);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop_thread_pool(pool);
  stop_thread_pool(nullptr);
}

}  // namespace
}  // namespace vorlo
