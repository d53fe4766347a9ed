// The evaluation thread pool: every index of every batch is run exactly once,
// on a slot that belongs to the pool, whether the pool threads were still
// awake from the last batch or had gone to sleep.
#include "kernel/evaluation/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

TEST(ThreadPool, StopsWhileItsThreadsSleepAndAcceptsNone) {
  thread_pool* pool = start_thread_pool(4);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop_thread_pool(pool);
  stop_thread_pool(nullptr);
}

}  // namespace
}  // namespace vorlo
