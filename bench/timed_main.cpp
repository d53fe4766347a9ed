// vorlo_timed: vorlo with a stopwatch around the evaluation of every
// generation (eval_stopwatch.h).
#include "bench/eval_stopwatch.h"
#include "kernel/app_hooks/app_hooks.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/run/startup.h"

int main(int argc, char** argv) {
  return vorlo::run_main(argc, argv, vorlo::program_application(),
                         vorlo::bench::timed_backend(vorlo::local_backend));
}
