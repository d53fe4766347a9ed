// The evaluation thread pool. A batch is described in the pool record and
// published by a new batch number; indices are claimed in chunks from one
// atomic word that holds the batch number beside the next index, so a claim
// made for a batch that is over can never succeed. The caller claims chunks
// too and then waits only until every index is done, not for every pool
// thread to show up: on a busy machine a pool thread that is not scheduled
// in time simply misses the batch. Between batches a pool thread keeps
// watching for the next one for a short while before it goes to sleep on
// the condition variable: a generation's breeding and reports take about a
// millisecond, and a thread that stayed awake starts on the next batch at
// once instead of waiting to be scheduled again.
//
// A task that fails (a fatal error in an evaluation) ends its chunk and
// closes the batch to further claims; the chunks already claimed run to
// their end, and the caller raises, as its own, the failure of the lowest
// index. Chunks are claimed in index order and every index below a failure
// is run, so that is the failure a serial run would have met first, however
// the chunks fell to the threads.
#include "kernel/evaluation/thread_pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "kernel/base/memory.h"
#include "kernel/services/run_end.h"

namespace vorlo {

struct thread_pool {
  std::atomic<std::uint64_t> claim{0};  // batch number << 32 | next index
  std::atomic<int> done{0};             // indices of the current batch done
  std::atomic<std::uint32_t> batch_number{0};
  std::atomic<bool> stopping{false};
  // The current batch, written after the claim word is closed to claims of
  // the last batch and before the batch is published. Atomic because a pool
  // thread late for a batch may still read them while the next one is
  // written; its claim then fails.
  std::atomic<pool_task> task{nullptr};
  std::atomic<void*> job{nullptr};
  std::atomic<int> count{0};
  std::atomic<int> chunk{1};
  // For the threads that went to sleep.
  std::mutex lock;
  std::condition_variable wake;
  int sleepers = 0;  // under lock
  // The failure of the current batch with the lowest index, under lock.
  std::exception_ptr failure;
  int failed_index = 0;
  vector<std::thread> threads;
};

namespace {

using pool_clock = std::chrono::steady_clock;

// How long a pool thread stays awake after a batch.
constexpr auto awake_time = std::chrono::milliseconds(2);

// Chunks small enough that uneven programs balance, large enough that the
// shared word is not touched for every individual.
int chunk_size(int count, int thread_count) {
  return std::clamp(count / (thread_count * 16), 1, 64);
}

// The next index of a batch that takes no claims yet.
constexpr int closed_index = 0x7fffffff;

std::uint64_t claim_word(std::uint32_t batch, int index) {
  return static_cast<std::uint64_t>(batch) << 32 | static_cast<std::uint32_t>(index);
}

// Takes every index of the batch not yet claimed, counting them done unrun.
void close_claims(thread_pool& pool, std::uint32_t batch, int count) {
  std::uint64_t word = pool.claim.load(std::memory_order_acquire);
  while (word >> 32 == batch) {
    const int first = static_cast<int>(word & 0xffffffffu);
    if (first >= count) return;
    if (pool.claim.compare_exchange_weak(word, claim_word(batch, count), std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
      pool.done.fetch_add(count - first, std::memory_order_release);
      return;
    }
  }
}

void keep_failure(thread_pool& pool, int index) {
  std::lock_guard<std::mutex> hold(pool.lock);
  if (pool.failure != nullptr && pool.failed_index < index) return;
  pool.failure = std::current_exception();
  pool.failed_index = index;
}

// Runs task(job, slot, i) from `first` up to `last`; returns where it
// stopped: `last`, or the index that failed (its failure kept).
int run_chunk(thread_pool& pool, pool_task task, void* job, int slot, int first, int last) {
  int i = first;
  try {
    for (; i < last; ++i) task(job, slot, i);
  } catch (...) {
    keep_failure(pool, i);
  }
  return i;
}

// Runs chunks of batch `batch` until none is left. The batch's description
// is read only once the claim word shows the batch, so it is that batch's.
void take_chunks(thread_pool& pool, std::uint32_t batch, int slot) {
  const fatal_errors_deferred deferred;
  std::uint64_t word = pool.claim.load(std::memory_order_acquire);
  if (word >> 32 != batch) return;
  const pool_task task = pool.task.load(std::memory_order_acquire);
  void* const job = pool.job.load(std::memory_order_acquire);
  const int count = pool.count.load(std::memory_order_acquire);
  const int chunk = pool.chunk.load(std::memory_order_acquire);
  for (;;) {
    const int first = static_cast<int>(word & 0xffffffffu);
    if (first >= count) return;
    const int last = std::min(first + chunk, count);
    if (pool.claim.compare_exchange_weak(word, claim_word(batch, last), std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
      const bool failed = run_chunk(pool, task, job, slot, first, last) != last;
      if (failed) close_claims(pool, batch, count);
      pool.done.fetch_add(last - first, std::memory_order_release);
      if (failed) return;
      word = pool.claim.load(std::memory_order_acquire);
    }
    if (word >> 32 != batch) return;
  }
}

bool batch_after(const thread_pool& pool, std::uint32_t seen) {
  return pool.stopping.load(std::memory_order_acquire) ||
         pool.batch_number.load(std::memory_order_acquire) != seen;
}

// Returns when a batch newer than `seen` is published or the pool stops.
void wait_for_batch(thread_pool& pool, std::uint32_t seen) {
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
  std::uint32_t seen = 0;
  for (;;) {
    wait_for_batch(*pool, seen);
    if (pool->stopping.load(std::memory_order_acquire)) return;
    seen = pool->batch_number.load(std::memory_order_acquire);
    take_chunks(*pool, seen, slot);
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

// The pool threads start with every signal blocked, so that a stop request
// (SIGINT, SIGTERM) is always handled on the main thread, which runs the
// generation loop.
thread_pool* start_thread_pool(int workers) {
  workers = std::max(workers, 1);
  thread_pool* pool = mem_new<thread_pool>();
  pool->threads.reserve(static_cast<std::size_t>(workers));
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  for (int slot = 1; slot <= workers; ++slot) pool->threads.emplace_back(work, pool, slot);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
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
  const std::uint32_t batch = pool->batch_number.load(std::memory_order_relaxed) + 1;
  // Closed first: a thread still holding the last batch's claim word, which
  // may read this batch's description below, can then claim nothing with it.
  pool->claim.exchange(claim_word(batch, closed_index), std::memory_order_acq_rel);
  pool->task.store(task, std::memory_order_release);
  pool->job.store(job, std::memory_order_release);
  pool->count.store(count, std::memory_order_release);
  pool->chunk.store(chunk_size(count, static_cast<int>(pool->threads.size()) + 1),
                    std::memory_order_release);
  pool->done.store(0, std::memory_order_relaxed);
  pool->claim.store(claim_word(batch, 0), std::memory_order_release);
  publish(*pool, false);
  take_chunks(*pool, batch, 0);
  while (pool->done.load(std::memory_order_acquire) != count) std::this_thread::yield();
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    failure.swap(pool->failure);
  }
  if (failure != nullptr) raise_on_this_thread(failure);
}

}  // namespace vorlo
