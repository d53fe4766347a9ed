// The evaluation thread pool. A batch is published by a new batch number;
// the pool threads pick it up and take chunks of indices from one atomic
// counter, as does the caller, which then waits for the last pool thread to
// finish. Between batches a pool thread keeps watching for the next one for
// a short while before it goes to sleep on the condition variable: a
// generation's breeding and reports take about a millisecond, and a thread
// that stayed awake starts on the next batch at once instead of waiting to
// be scheduled again.
#include "kernel/evaluation/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kernel/run/memory.h"

namespace vorlo {

struct thread_pool {
  std::atomic<long> batch_number{0};
  std::atomic<int> busy_workers{0};
  std::atomic<bool> stopping{false};
  std::atomic<int> next{0};
  // Written before batch_number is raised, read after it is seen.
  pool_task task = nullptr;
  void* job = nullptr;
  int count = 0;
  int chunk = 1;
  // For the threads that went to sleep.
  std::mutex lock;
  std::condition_variable wake;
  int sleepers = 0;  // under lock
  vector<std::thread> threads;
};

namespace {

using pool_clock = std::chrono::steady_clock;

// How long a pool thread stays awake after a batch.
constexpr auto awake_time = std::chrono::milliseconds(2);

// Chunks small enough that uneven programs balance, large enough that the
// shared counter is not touched for every individual.
int chunk_size(int count, int thread_count) {
  return std::clamp(count / (thread_count * 16), 1, 64);
}

void take_chunks(thread_pool& pool, int slot) {
  for (;;) {
    const int first = pool.next.fetch_add(pool.chunk, std::memory_order_relaxed);
    if (first >= pool.count) return;
    const int last = std::min(first + pool.chunk, pool.count);
    for (int i = first; i < last; ++i) pool.task(pool.job, slot, i);
  }
}

bool batch_after(const thread_pool& pool, long seen) {
  return pool.stopping.load(std::memory_order_acquire) ||
         pool.batch_number.load(std::memory_order_acquire) != seen;
}

// Returns when a batch newer than `seen` is published or the pool stops.
void wait_for_batch(thread_pool& pool, long seen) {
  const auto until = pool_clock::now() + awake_time;
  while (pool_clock::now() < until) {
    for (int i = 0; i < 64; ++i) {
      if (batch_after(pool, seen)) return;
    }
    std::this_thread::yield();
  }
  std::unique_lock<std::mutex> hold(pool.lock);
  ++pool.sleepers;
  pool.wake.wait(hold, [&] { return batch_after(pool, seen); });
  --pool.sleepers;
}

void work(thread_pool* pool, int slot) {
  long seen = 0;
  for (;;) {
    wait_for_batch(*pool, seen);
    if (pool->stopping.load(std::memory_order_acquire)) return;
    seen = pool->batch_number.load(std::memory_order_acquire);
    take_chunks(*pool, slot);
    pool->busy_workers.fetch_sub(1, std::memory_order_release);
  }
}

// Raises the batch number (or the stop flag) and wakes the sleepers.
void publish(thread_pool& pool, bool stop) {
  std::lock_guard<std::mutex> hold(pool.lock);
  if (stop)
    pool.stopping.store(true, std::memory_order_release);
  else
    pool.batch_number.fetch_add(1, std::memory_order_acq_rel);
  if (pool.sleepers > 0) pool.wake.notify_all();
}

}  // namespace

thread_pool* start_thread_pool(int workers) {
  workers = std::max(workers, 1);
  thread_pool* pool = mem_new<thread_pool>();
  pool->threads.reserve(static_cast<std::size_t>(workers));
  for (int slot = 1; slot <= workers; ++slot) pool->threads.emplace_back(work, pool, slot);
  return pool;
}

void stop_thread_pool(thread_pool* pool) {
  if (pool == nullptr) return;
  publish(*pool, true);
  for (std::thread& t : pool->threads) t.join();
  mem_delete(pool);
}

void run_on_pool(thread_pool* pool, pool_task task, void* job, int count) {
  if (count <= 0) return;
  pool->task = task;
  pool->job = job;
  pool->count = count;
  pool->chunk = chunk_size(count, static_cast<int>(pool->threads.size()) + 1);
  pool->next.store(0, std::memory_order_relaxed);
  pool->busy_workers.store(static_cast<int>(pool->threads.size()), std::memory_order_relaxed);
  publish(*pool, false);
  take_chunks(*pool, 0);
  while (pool->busy_workers.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

}  // namespace vorlo
