// Program entry: hands the command line to the run. The kernel's own memory
// failures are fatal errors already; the standard library's (a file name
// made into a path) would otherwise end the process with an abort, so they
// become the same fatal error.
#include <exception>
#include <new>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/run/startup.h"
#include "kernel/services/output.h"

int main(int argc, char** argv) {
  try {
    return vorlo::run_main(argc, argv, vorlo::program_application(), vorlo::local_backend);
  } catch (const std::bad_alloc&) {
    vorlo::signal_error(vorlo::msg_fatal, "out of memory.");
  } catch (const std::exception& failure) {
    vorlo::signal_error(vorlo::msg_fatal, "%s", failure.what());
  }
  return 1;
}
