// The application of a test program that has none of its own: its tests
// bring a run up for the kernel's services, build whatever function sets
// they need themselves and evaluate nothing through the hooks. With the idle
// hooks (vorlo_test_idle_hooks) this is every hook a run calls.
#include "kernel/app_hooks/app_hooks.h"

namespace vorlo {

int app_create_output_streams() { return 0; }
int app_build_function_sets() { return 0; }
int app_initialize(int) { return 0; }
int app_evaluation_keeps_contract() { return 1; }
void app_evaluate_individual(eval_context&) {}

}  // namespace vorlo
