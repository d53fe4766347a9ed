// The ant with every declared form of its primitives taken away: its hook
// that builds the function sets clears the forms of the built entries, so
// every primitive runs its own code wherever it runs. Runs of this program
// and of build/vorlo must write the same files.
#include "ant/ant.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/programs/function_sets.h"
#include "kernel/run/startup.h"

namespace {

int build_without_forms() {
  const int result = vorlo::ant_build_function_sets();
  for (int s = 0; s < vorlo::active_layout->set_count; ++s) {
    vorlo::function_set& set = vorlo::active_layout->sets[s];
    for (int i = 0; i < set.size; ++i) set.entries[i].form = {};
    for (int t = 0; t < vorlo::value_type_count; ++t)
      for (int i = 0; i < set.typed_function_count[t] + set.typed_terminal_count[t]; ++i)
        set.typed_entries[t][i].form = {};
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  vorlo::application_hooks hooks = vorlo::ant_application;
  hooks.build_function_sets = build_without_forms;
  return vorlo::run_main(argc, argv, hooks, vorlo::local_backend);
}
