// The evaluation contexts of this process and the threads that run them.
// "eval.threads" says how many: 1 (the default) evaluates on the main thread
// alone, N on N threads (the main thread and N - 1 pool threads), 0 on one
// thread per hardware thread. An application whose evaluation does not keep
// the contract of app_hooks.h always gets one.
#pragma once

namespace vorlo {

struct eval_context;
struct individual;
struct program_layout;
struct thread_pool;

struct local_evaluation {
  int thread_count = 0;
  eval_context* contexts = nullptr;  // thread_count of them, owned; [0] the main thread's
  thread_pool* pool = nullptr;       // null with one thread
};

// Reads "eval.threads" (a bad value is a fatal error naming it), makes the
// contexts with the application's state and starts the pool.
void open_local_evaluation(local_evaluation& local, const program_layout& layout);
// Stops the pool and releases the contexts; accepts a closed record.
void close_local_evaluation(local_evaluation& local);

// Evaluates one individual in `context`.
void evaluate_individual(eval_context& context, individual* ind);

// Evaluates batch[0] to batch[count - 1] on every thread of the local
// evaluation; returns when all are done. Which thread evaluates which
// individual is left to the pool.
void evaluate_local_batch(local_evaluation& local, individual* const* batch, int count);

}  // namespace vorlo
