// The evaluator and the local backend. With one thread the local backend
// walks the subpopulations in index order, as a serial run always has; with
// more it lists the individuals that need evaluation, in that same order,
// and hands the list to the thread pool.
#include "kernel/evaluation/evaluation.h"

#include "kernel/base/memory.h"
#include "kernel/population/population.h"
#include "kernel/programs/interpreter.h"

namespace vorlo {

namespace {

void evaluate_in_order(eval_context& context, subpop_set* set) {
  for (int i = 0; i < set->subpop_count; ++i) {
    population* pop = set->populations[i];
    for (int j = 0; j < pop->size; ++j) {
      if (pop->individuals[j].needs_evaluation) evaluate_individual(context, &pop->individuals[j]);
    }
  }
}

void open_local(evaluator& self) {
  if (self.local.pool != nullptr) self.state = mem_new<work_list>();
}

void evaluate_local(evaluator& self, subpop_set* set) {
  if (self.state == nullptr) {
    evaluate_in_order(self.local.contexts[0], set);
    return;
  }
  work_list& list = *static_cast<work_list*>(self.state);
  list_unevaluated(set, list);
  evaluate_local_batch(self.local, list.data(), static_cast<int>(list.size()));
}

void close_local(evaluator& self) {
  mem_delete(static_cast<work_list*>(self.state));
  self.state = nullptr;
}

}  // namespace

void list_unevaluated(subpop_set* set, work_list& list) {
  list.clear();
  for (int i = 0; i < set->subpop_count; ++i) {
    population* pop = set->populations[i];
    for (int j = 0; j < pop->size; ++j) {
      if (pop->individuals[j].needs_evaluation) list.push_back(&pop->individuals[j]);
    }
  }
}

const evaluation_backend local_backend = {"local", open_local, evaluate_local, close_local};

// A fatal error while it opens leaves no destructor to run: what the local
// evaluation made so far is released here.
evaluator::evaluator(const evaluation_backend& chosen, const program_layout& layout)
    : backend(&chosen), layout(&layout) {
  try {
    open_local_evaluation(local, layout);
    backend->open(*this);
  } catch (...) {
    close_local_evaluation(local);
    throw;
  }
}

evaluator::~evaluator() {
  backend->close(*this);
  close_local_evaluation(local);
}

void evaluate_subpops(evaluator& e, subpop_set* set) { e.backend->evaluate(e, set); }

eval_context& migration_context(evaluator& e) { return e.local.contexts[0]; }

}  // namespace vorlo
