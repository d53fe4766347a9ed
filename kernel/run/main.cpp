// Program entry: the run within its boundary, where a fatal error, the usage
// text or --help ends it with its status.
#include "kernel/app_hooks/app_hooks.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/run/startup.h"
#include "kernel/services/run_end.h"

int main(int argc, char** argv) {
  return vorlo::within_run_boundary([&] {
    return vorlo::run_main(argc, argv, vorlo::program_application(), vorlo::local_backend);
  });
}
