// vorlo_mpi_timed: vorlo-mpi with a stopwatch around the evaluation of every
// generation on rank 0 (eval_stopwatch.h); without mpirun it is the run
// alone, timed the same way.
#include "bench/eval_stopwatch.h"
#include "kernel/app_hooks/app_hooks.h"
#include "kernel/mpi/mpi_program.h"

int main(int argc, char** argv) {
  return vorlo::run_mpi_program(argc, argv, vorlo::program_application(),
                                vorlo::bench::timed_backend);
}
