// Entry of vorlo-mpi: the program's application run on the ranks of an MPI
// world (mpi_program.h).
#include "kernel/app_hooks/app_hooks.h"
#include "kernel/mpi/mpi_program.h"

int main(int argc, char** argv) {
  return vorlo::run_mpi_program(argc, argv, vorlo::program_application());
}
