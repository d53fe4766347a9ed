// The local evaluation: "eval.threads", the contexts with the application's
// state in each, and the batches run on the thread pool. Contexts are made
// and released here, on the main thread, so that no evaluation thread ever
// touches the counting allocator.
#include "kernel/evaluation/local_evaluation.h"

#include <new>
#include <thread>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/base/memory.h"
#include "kernel/evaluation/thread_pool.h"
#include "kernel/population/population.h"
#include "kernel/programs/interpreter.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"

namespace vorlo {

namespace {

constexpr const char* threads_parameter = "eval.threads";
constexpr int max_threads = 1024;

// A whole decimal number with nothing around it but blanks; false otherwise.
bool read_count(const char* text, int& value) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text < '0' || *text > '9') return false;
  long long v = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    v = v * 10 + (*text - '0');
    // Checking after each digit keeps v at 10249 or less, so a digit string of any length cannot
    // overflow. "1025" is refused at its last digit, while "0008" reads as 8.
    if (v > max_threads) return false;
  }
  while (*text == ' ' || *text == '\t') ++text;
  if (*text != '\0') return false;
  value = static_cast<int>(v);
  return true;
}

int hardware_threads() {
  const unsigned n = std::thread::hardware_concurrency();
  // The standard library returns 0 when it cannot tell the number of hardware threads; evaluation
  // then runs on one.
  return n == 0 ? 1 : static_cast<int>(n > max_threads ? max_threads : n);
}

// An unset parameter gives 1 and "0" the hardware count, so the result lies between 1 and
// max_threads.
int requested_threads() {
  const char* text = get_parameter(threads_parameter);
  if (text == nullptr) return 1;
  int count = 0;
  if (!read_count(text, count)) {
    fatal_error(
        "\"%s\" must be 0 (one thread per hardware thread) or a number of threads from 1 to %d.",
        threads_parameter, max_threads);
  }
  return count == 0 ? hardware_threads() : count;
}

int thread_count_to_use() {
  const int requested = requested_threads();
  // Tested after 0 has been resolved, so a hardware count above 1 also falls back to one thread
  // here.
  if (requested > 1 && !application().evaluation_keeps_contract()) {
    write_message(out_sys, 0,
                  "the application does not keep the evaluation contract: evaluating on one "
                  "thread, not %d.\n",
                  requested);
    return 1;
  }
  if (requested > 1) write_message(out_sys, 30, "    evaluating on %d threads.\n", requested);
  return requested;
}

// Lives on the stack of evaluate_local_batch, which is enough because run_on_pool returns only
// once every index is done.
struct batch_job {
  local_evaluation* local;
  individual* const* batch;
};

// The slot picks the context, so two threads never evaluate in the same one.
void evaluate_batch_item(void* job, int slot, int index) {
  auto& b = *static_cast<batch_job*>(job);
  evaluate_individual(b.local->contexts[slot], b.batch[index]);
}

}  // namespace

void open_local_evaluation(local_evaluation& local, const program_layout& layout) {
  const int threads = thread_count_to_use();
  local.contexts = static_cast<eval_context*>(
      mem_alloc(sizeof(eval_context) * static_cast<std::size_t>(threads)));
  for (int i = 0; i < threads; ++i) {
    new (&local.contexts[i]) eval_context(layout);
    // Counted before the application opens it: if that fails, close_local_evaluation still closes
    // and destroys this context.
    local.thread_count = i + 1;
    if (application().open_context(local.contexts[i]) != 0)
      fatal_error("app_open_context() failure.");
  }
  // The calling thread takes slot 0, so 4 threads need 3 workers, whose slots 1 to 3 match
  // contexts[1] to contexts[3].
  if (threads > 1) local.pool = start_thread_pool(threads - 1);
}

void close_local_evaluation(local_evaluation& local) {
  // The threads are joined first, since they use the contexts released below.
  stop_thread_pool(local.pool);
  local.pool = nullptr;
  for (int i = local.thread_count - 1; i >= 0; --i) {
    application().close_context(local.contexts[i]);
    local.contexts[i].~eval_context();
  }
  mem_free(local.contexts);
  local.contexts = nullptr;
  local.thread_count = 0;
}

// A context serves one individual after another, so its individual, call depth and translations
// are set anew before the application runs.
void evaluate_individual(eval_context& context, individual* ind) {
  context.ind = ind;
  context.call_depth = 0;
  start_translating(context.translations, ind);
  application().evaluate_individual(context);
  stop_translating(context.translations);
}

void evaluate_local_batch(local_evaluation& local, individual* const* batch, int count) {
  // Without a pool the batch runs in index order on the calling thread.
  if (local.pool == nullptr) {
    for (int i = 0; i < count; ++i) evaluate_individual(local.contexts[0], batch[i]);
    return;
  }
  batch_job job{&local, batch};
  run_on_pool(local.pool, evaluate_batch_item, &job, count);
}

}  // namespace vorlo
