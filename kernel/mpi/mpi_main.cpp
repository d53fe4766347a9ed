// Entry of vorlo-mpi. Under mpirun rank 0 is the run, exactly as vorlo's
// would be, and evaluates on the other ranks; every other rank serves it.
// On one rank, or started without mpirun, it is vorlo's own run. Failures of
// the standard library become fatal errors, as in vorlo.
#include <exception>
#include <new>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/mpi/mpi_evaluation.h"
#include "kernel/mpi/mpi_link.h"
#include "kernel/run/startup.h"
#include "kernel/services/output.h"

namespace {

template <class Body>
int guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    vorlo::signal_error(vorlo::msg_fatal, "out of memory.");
  } catch (const std::exception& failure) {
    vorlo::signal_error(vorlo::msg_fatal, "%s", failure.what());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  vorlo::start_mpi(&argc, &argv);
  if (vorlo::world_rank() != 0) {
    guarded([] {
      vorlo::use_application(vorlo::program_application());
      vorlo::serve_evaluations();
      return 0;
    });
    vorlo::finish_mpi();
    return 0;
  }
  vorlo::lead_evaluation_ranks();
  const vorlo::evaluation_backend& backend =
      vorlo::world_size() > 1 ? vorlo::ranks_backend : vorlo::local_backend;
  const int status =
      guarded([&] { return vorlo::run_main(argc, argv, vorlo::program_application(), backend); });
  vorlo::release_evaluation_ranks();
  return status;
}
