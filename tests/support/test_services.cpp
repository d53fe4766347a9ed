// The kernel services of a whole test program (see test_services.h).
#include "tests/support/test_services.h"

#include "kernel/programs/erc.h"
#include "kernel/programs/tree.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "tests/support/scratch_folder.h"

namespace vorlo::test_support {

void start_test_program_services(const char* basename) {
  initialize_output_streams();
  initialize_parameters();
  static const scratch_folder reports("vorlo_reports");
  add_parameter("output.basename", reports.file(basename).c_str(), copy_value);
  open_output_streams();
  free_parameters();
  erc_pool_init();
  init_generation_spaces();
  set_quiet_mode(1);
}

}  // namespace vorlo::test_support
