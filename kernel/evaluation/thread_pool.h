// A persistent pool of evaluation threads, started once for the run. Each
// batch is shared out in chunks: every thread, the calling one included,
// takes the next chunk of indices as soon as it has finished its last, so
// that programs of uneven cost balance out. The pool itself makes no
// decision that reaches the results: each index is done exactly once, by
// whichever thread takes it.
#pragma once

namespace vorlo {

struct thread_pool;

// A job: runs item `index` on the thread that owns `slot` (0 the caller,
// 1 to workers the pool's threads).
using pool_task = void (*)(void* job, int slot, int index);

// Starts `workers` threads (at least 1) that wait for batches.
thread_pool* start_thread_pool(int workers);
// Stops and joins the threads and releases the pool; accepts null.
void stop_thread_pool(thread_pool* pool);

// Runs task(job, slot, i) for every i from 0 to count - 1 on the caller and
// the pool's threads; returns when all have run. Tasks run with fatal errors
// deferred (run_end.h): when tasks fail, the indices not yet begun are
// skipped and, once the running ones are done, the failure of the lowest
// index is raised on the caller as its own. The pool can take the next
// batch after that, or be stopped.
void run_on_pool(thread_pool* pool, pool_task task, void* job, int count);

}  // namespace vorlo
