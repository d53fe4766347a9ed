// Application hooks for the start-up tests: each start-up hook succeeds
// without doing anything unless it is the one chosen to fail. The hooks that
// run later come idle from vorlo_test_idle_hooks.
#include "tests/run/failing_app.h"

#include "kernel/app_hooks/app_hooks.h"

namespace vorlo {

failing_hook hook_to_fail = failing_hook::none;

int app_create_output_streams() { return hook_to_fail == failing_hook::create_output_streams; }
int app_build_function_sets() { return hook_to_fail == failing_hook::build_function_sets; }
int app_initialize(int) { return hook_to_fail == failing_hook::initialize; }
void app_evaluate_individual(eval_context&) {}
int app_evaluation_keeps_contract() { return 1; }

}  // namespace vorlo
