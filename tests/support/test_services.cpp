// The kernel services of a whole test program (see test_services.h).
#include "tests/support/test_services.h"

#include "kernel/run/run.h"
#include "kernel/services/parameters.h"
#include "tests/support/scratch_folder.h"

namespace vorlo::test_support {

namespace {

run& program_run() {
  static run the_run;
  return the_run;
}

}  // namespace

void start_test_program_services(const char* basename) {
  run& program_run = test_support::program_run();
  // Static, so the folder outlasts this call; made after the run, it is removed before the run is
  // destroyed.
  static const scratch_folder reports("vorlo_reports");
  program_run.quiet = true;
  open_run(program_run, run_stage::services);
  // The name must be in the database before the outputs stage opens. The path is a temporary
  // string that dies with this statement, hence copy_value.
  add_parameter("output.basename", reports.file(basename).c_str(), copy_value);
  open_run(program_run, run_stage::outputs);
  free_parameters();
}

program_storage& test_program_storage() { return program_run().storage; }

}  // namespace vorlo::test_support
