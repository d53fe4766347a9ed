// A stopwatch around the evaluation of each generation for vorlo_timed. The
// linker sends the generation loop's calls of evaluate_subpops here (--wrap),
// so the figure is the wall time of evaluation however many threads share it
// (the few individuals that migration assembles and the best-of-run replay
// are not counted). At exit the evaluation seconds are written to the file
// named by VORLO_EVAL_SECONDS, when that is set, by a process that evaluated
// generations: in a job on MPI ranks (vorlo_mpi_timed) only rank 0 does.
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vorlo {
struct evaluator;
struct subpop_set;
}  // namespace vorlo

#define VORLO_JOIN(a, b) a##b
#define VORLO_NAME(prefix, name) VORLO_JOIN(prefix, name)
#define REAL_EVALUATE VORLO_NAME(__real_, EVALUATE_HOOK)
#define WRAP_EVALUATE VORLO_NAME(__wrap_, EVALUATE_HOOK)

extern "C" void REAL_EVALUATE(vorlo::evaluator& e, vorlo::subpop_set* set);

namespace {

using stopwatch_clock = std::chrono::steady_clock;

double evaluation_seconds = 0.0;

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

}  // namespace

extern "C" void WRAP_EVALUATE(vorlo::evaluator& e, vorlo::subpop_set* set) {
  const auto start = stopwatch_clock::now();
  REAL_EVALUATE(e, set);
  evaluation_seconds += std::chrono::duration<double>(stopwatch_clock::now() - start).count();
}
