// The application hooks of a test application that has nothing to do at the
// end of a generation, after breeding, in a checkpoint or at the end of the
// run, and keeps no state in its evaluation contexts. Built into such an application's library
// (vorlo_test_idle_hooks), which then defines only the other hooks itself.
#include "kernel/app_hooks/app_hooks.h"

namespace vorlo {

int app_end_of_generation(int, subpop_set*, int, stats_record*, stats_record*) { return 0; }
void app_after_breeding(int, subpop_set*) {}
void app_save_state(std::FILE*) {}
void app_restore_state(std::FILE*) {}
void app_uninitialize() {}
int app_open_context(eval_context&) { return 0; }
void app_close_context(eval_context&) {}

}  // namespace vorlo
