// vorlo-mpi's life on every rank (see mpi_program.h). Each rank works
// within the run's boundary, as vorlo does.
#include "kernel/mpi/mpi_program.h"

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/mpi/mpi_evaluation.h"
#include "kernel/mpi/mpi_link.h"
#include "kernel/run/startup.h"
#include "kernel/services/run_end.h"

namespace vorlo {

int run_mpi_program(int argc, char** argv, const application_hooks& hooks,
                    const evaluation_backend& (*around)(const evaluation_backend&)) {
  start_mpi(&argc, &argv);
  // Ranks other than 0 never reach run_main; they serve chunks until told to stop, leave MPI and
  // return 0 whatever the boundary returned.
  if (world_rank() != 0) {
    within_run_boundary([&] {
      // The hooks must be in place before serve_evaluations, which opens the run's application
      // stage itself.
      use_application(hooks);
      serve_evaluations();
      return 0;
    });
    finish_mpi();
    return 0;
  }
  lead_evaluation_ranks();
  // With a single rank there is nobody to send chunks to, so evaluation stays in this process.
  const evaluation_backend& chosen = world_size() > 1 ? ranks_backend : local_backend;
  const evaluation_backend& backend = around != nullptr ? around(chosen) : chosen;
  // The status is held so that the other ranks are released before it is returned.
  const int status = within_run_boundary([&] { return run_main(argc, argv, hooks, backend); });
  release_evaluation_ranks();
  return status;
}

}  // namespace vorlo
