// A stopwatch around the ant's evaluation hook for vorlo_timed. The linker
// sends the kernel's calls of app_evaluate_individual and
// app_end_of_generation here (--wrap); evaluations made from inside the
// end-of-generation hook (the best-of-run replay) are reporting and are not
// counted. At exit the evaluation seconds are written to the file named by
// VORLO_EVAL_SECONDS, when that is set.
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vorlo {
struct individual;
struct subpop_set;
struct stats_record;
}  // namespace vorlo

#define VORLO_JOIN(a, b) a##b
#define VORLO_NAME(prefix, name) VORLO_JOIN(prefix, name)
#define REAL_EVALUATE VORLO_NAME(__real_, EVALUATE_HOOK)
#define WRAP_EVALUATE VORLO_NAME(__wrap_, EVALUATE_HOOK)
#define REAL_END VORLO_NAME(__real_, END_OF_GENERATION_HOOK)
#define WRAP_END VORLO_NAME(__wrap_, END_OF_GENERATION_HOOK)

extern "C" void REAL_EVALUATE(vorlo::individual* ind);
extern "C" int REAL_END(int generation, vorlo::subpop_set* set, int new_best, vorlo::stats_record* gen,
                        vorlo::stats_record* run);

namespace {

using stopwatch_clock = std::chrono::steady_clock;

double evaluation_seconds = 0.0;
bool in_reports = false;

struct report_at_exit {
  ~report_at_exit() {
    const char* path = std::getenv("VORLO_EVAL_SECONDS");
    if (path == nullptr) return;
    if (std::FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "%.6f\n", evaluation_seconds);
      std::fclose(f);
    }
  }
} reporter;

}  // namespace

extern "C" void WRAP_EVALUATE(vorlo::individual* ind) {
  if (in_reports) {
    REAL_EVALUATE(ind);
    return;
  }
  const auto start = stopwatch_clock::now();
  REAL_EVALUATE(ind);
  evaluation_seconds += std::chrono::duration<double>(stopwatch_clock::now() - start).count();
}

extern "C" int WRAP_END(int generation, vorlo::subpop_set* set, int new_best, vorlo::stats_record* gen,
                        vorlo::stats_record* run) {
  in_reports = true;
  const int result = REAL_END(generation, set, new_best, gen, run);
  in_reports = false;
  return result;
}
