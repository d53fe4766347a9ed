// The ant with every declared form of its primitives taken away: its hook
// that builds the function sets builds them from a copy of the ant's table
// without the forms, so every primitive runs its own code wherever it runs.
// Runs of this program and of build/vorlo must write the same files.
#include "ant/ant.h"
#include "ant/primitives.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/programs/function_sets.h"
#include "kernel/run/startup.h"

namespace {

int build_without_forms() {
  vorlo::function_def table[vorlo::ant_primitive_count];
  for (int i = 0; i < vorlo::ant_primitive_count; ++i) {
    table[i] = vorlo::ant_primitives[i];
    table[i].form = {};
  }
  return vorlo::ant_build_function_sets_from(table);
}

}  // namespace

int main(int argc, char** argv) {
  vorlo::application_hooks hooks = vorlo::ant_application;
  hooks.build_function_sets = build_without_forms;
  return vorlo::run_main(argc, argv, hooks, vorlo::local_backend);
}
