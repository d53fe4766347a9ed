// The evaluation thread pool. The pool threads sleep on a condition variable
// between batches; a batch is published under the mutex with a new batch
// number, and the caller takes part in it before waiting for the last pool
// thread to finish. Indices are handed out by one atomic counter in chunks
// sized so that a batch makes a few dozen hand-outs per thread.
#include "kernel/evaluation/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kernel/run/memory.h"

namespace vorlo {

struct thread_pool {
  std::mutex lock;
  std::condition_variable batch_ready;
  std::condition_variable batch_done;
  long batch_number = 0;  // under lock
  int busy_workers = 0;   // under lock
  bool stopping = false;  // under lock
  pool_task task = nullptr;
  void* job = nullptr;
  int count = 0;
  int chunk = 1;
  std::atomic<int> next{0};
  vector<std::thread> threads;
};

namespace {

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

void work(thread_pool* pool, int slot) {
  long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(pool->lock);
      pool->batch_ready.wait(hold, [&] { return pool->stopping || pool->batch_number != seen; });
      if (pool->stopping) return;
      seen = pool->batch_number;
    }
    take_chunks(*pool, slot);
    std::lock_guard<std::mutex> hold(pool->lock);
    if (--pool->busy_workers == 0) pool->batch_done.notify_one();
  }
}

}  // namespace

thread_pool* start_thread_pool(int workers) {
  thread_pool* pool = mem_new<thread_pool>();
  pool->threads.reserve(static_cast<std::size_t>(std::max(workers, 1)));
  for (int slot = 1; slot <= std::max(workers, 1); ++slot)
    pool->threads.emplace_back(work, pool, slot);
  return pool;
}

void stop_thread_pool(thread_pool* pool) {
  if (pool == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->stopping = true;
  }
  pool->batch_ready.notify_all();
  for (std::thread& t : pool->threads) t.join();
  mem_delete(pool);
}

void run_on_pool(thread_pool* pool, pool_task task, void* job, int count) {
  if (count <= 0) return;
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->task = task;
    pool->job = job;
    pool->count = count;
    pool->chunk = chunk_size(count, static_cast<int>(pool->threads.size()) + 1);
    pool->next.store(0, std::memory_order_relaxed);
    pool->busy_workers = static_cast<int>(pool->threads.size());
    ++pool->batch_number;
  }
  pool->batch_ready.notify_all();
  take_chunks(*pool, 0);
  std::unique_lock<std::mutex> hold(pool->lock);
  pool->batch_done.wait(hold, [&] { return pool->busy_workers == 0; });
}

}  // namespace vorlo
