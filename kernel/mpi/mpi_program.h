// The program vorlo-mpi for an application: under mpirun rank 0 is the run,
// exactly as vorlo's would be, and evaluates on the other ranks; every other
// rank serves it. On one rank, or started without mpirun, it is vorlo's own
// run.
#pragma once

namespace vorlo {

struct application_hooks;
struct evaluation_backend;

// Everything main does, for the application `hooks`. `around`, when given,
// receives the backend rank 0 evaluates through (the ranks', or the local one
// on a single rank) and returns the backend to use instead, one that calls
// it (the benchmarks' stopwatch). Returns the process's exit status.
int run_mpi_program(int argc, char** argv, const application_hooks& hooks,
                    const evaluation_backend& (*around)(const evaluation_backend&) = nullptr);

}  // namespace vorlo
