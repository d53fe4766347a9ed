// A stopwatch around the evaluation of each generation: the evaluation
// backend's `evaluate` entry is wrapped, so the run is the same run with its
// evaluation time measured, and the figure is the wall time of evaluation
// however many threads or ranks share it (the few individuals that migration
// assembles and the best-of-run replay are not counted). At exit the
// evaluation seconds are written to the file named by VORLO_EVAL_SECONDS,
// when that is set, by a process that evaluated generations: in a job on MPI
// ranks only rank 0 does.
#include "bench/eval_stopwatch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "kernel/evaluation/evaluation.h"

namespace vorlo::bench {
namespace {

using stopwatch_clock = std::chrono::steady_clock;

double evaluation_seconds = 0.0;
const evaluation_backend* timed = nullptr;

struct report_at_exit {
  ~report_at_exit() {
    const char* path = std::getenv("VORLO_EVAL_SECONDS");
    if (path == nullptr || evaluation_seconds == 0.0) return;
    if (std::FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "%.6f\n", evaluation_seconds);
      std::fclose(f);
    }
  }
} reporter;

void evaluate_timed(evaluator& e, subpop_set* set) {
  const auto start = stopwatch_clock::now();
  timed->evaluate(e, set);
  evaluation_seconds += std::chrono::duration<double>(stopwatch_clock::now() - start).count();
}

}  // namespace

const evaluation_backend& timed_backend(const evaluation_backend& inner) {
  timed = &inner;
  static const evaluation_backend stopwatch{inner.name, inner.open, evaluate_timed, inner.close};
  return stopwatch;
}

}  // namespace vorlo::bench
