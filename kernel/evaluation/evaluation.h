// Evaluation of a generation: every individual of the run's subpopulations
// whose needs_evaluation is set gets its fitness, through the evaluation
// backend the program was started with. The generation loop sees only this
// seam; results never depend on the backend, on how many threads or
// processes it uses, or on the order in which evaluations finish, because
// each evaluation reads its individual and set-up data and writes only that
// individual's fitness fields (the contract of app_hooks.h).
//
// How a backend plugs in: define an evaluation_backend with its three
// operations and hand it to run_main (vorlo's own main passes
// local_backend). The kernel constructs the evaluator once on the main
// thread after the application's set-up: it first opens the local
// evaluation (the contexts and threads of this process, from
// "eval.threads"), then calls the backend's `open`, which may start workers
// and keep its own record in evaluator::state. `evaluate` runs once per
// generation, after which every individual of the set must have its fitness
// and needs_evaluation cleared, exactly as if the application's
// evaluate_individual had run on each in index order. `close` runs once after the last generation,
// before the application's tear-down, and must release everything `open`
// made. A backend may evaluate part of the work itself with
// evaluate_local_batch (a worker process does all of its share that way),
// and individuals assembled during migration are always evaluated in
// migration_context, on the main thread.
#pragma once

#include "kernel/base/memory.h"
#include "kernel/evaluation/local_evaluation.h"

namespace vorlo {

struct subpop_set;
struct evaluator;

struct evaluation_backend {
  const char* name;
  void (*open)(evaluator& self);
  void (*evaluate)(evaluator& self, subpop_set* set);
  void (*close)(evaluator& self);
};

// Evaluation on this process: serially in index order with one thread,
// with the thread pool otherwise.
extern const evaluation_backend local_backend;

// The run's evaluation, open from construction to destruction.
struct evaluator {
  evaluator(const evaluation_backend& chosen, const program_layout& layout);
  ~evaluator();
  evaluator(const evaluator&) = delete;
  evaluator& operator=(const evaluator&) = delete;

  const evaluation_backend* backend;
  const program_layout* layout;  // the run's, which the contexts hold too
  local_evaluation local;
  void* state = nullptr;  // the backend's own
};

// The individuals of `set` that need evaluation, in index order, as a
// backend lists them each generation (kept from generation to generation,
// the list is allocated only while it grows).
using work_list = vector<individual*>;
void list_unevaluated(subpop_set* set, work_list& list);

// Gives every individual of `set` that needs it its fitness.
void evaluate_subpops(evaluator& e, subpop_set* set);

// The context in which individuals assembled during migration are evaluated.
eval_context& migration_context(evaluator& e);

}  // namespace vorlo
