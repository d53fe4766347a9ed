// vorlo-mpi's life on every rank (see mpi_program.h). Failures of the
// standard library become fatal errors, as in vorlo.
#include "kernel/mpi/mpi_program.h"

#include <exception>
#include <new>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/mpi/mpi_evaluation.h"
#include "kernel/mpi/mpi_link.h"
#include "kernel/run/startup.h"
#include "kernel/services/output.h"

namespace vorlo {
namespace {

template <class Body>
int guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    signal_error(msg_fatal, "out of memory.");
  } catch (const std::exception& failure) {
    signal_error(msg_fatal, "%s", failure.what());
  }
  return 1;
}

}  // namespace

int run_mpi_program(int argc, char** argv, const application_hooks& hooks,
                    const evaluation_backend& (*around)(const evaluation_backend&)) {
  start_mpi(&argc, &argv);
  if (world_rank() != 0) {
    guarded([&] {
      use_application(hooks);
      serve_evaluations();
      return 0;
    });
    finish_mpi();
    return 0;
  }
  lead_evaluation_ranks();
  const evaluation_backend& chosen = world_size() > 1 ? ranks_backend : local_backend;
  const evaluation_backend& backend = around != nullptr ? around(chosen) : chosen;
  const int status = guarded([&] { return run_main(argc, argv, hooks, backend); });
  release_evaluation_ranks();
  return status;
}

}  // namespace vorlo
