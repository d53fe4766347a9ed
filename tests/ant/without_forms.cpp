// The ant with every declared form of its primitives taken away: the linker
// sends the application's call of build_function_sets here (--wrap), which
// clears the forms of the working copy before the kernel builds it, so every
// primitive runs its own code wherever it runs. Runs of this program and of
// build/vorlo must write the same files.
#include "kernel/programs/function_sets.h"

#define VORLO_JOIN(a, b) a##b
#define VORLO_NAME(prefix, name) VORLO_JOIN(prefix, name)
#define REAL_BUILD VORLO_NAME(__real_, BUILD_HOOK)
#define WRAP_BUILD VORLO_NAME(__wrap_, BUILD_HOOK)

extern "C" int REAL_BUILD(vorlo::function_set* sets, int set_count,
                          const vorlo::tree_request* trees, int requested_trees);

extern "C" int WRAP_BUILD(vorlo::function_set* sets, int set_count,
                          const vorlo::tree_request* trees, int requested_trees) {
  for (int s = 0; s < set_count; ++s)
    for (int i = 0; i < sets[s].size; ++i) sets[s].entries[i].form = {};
  return REAL_BUILD(sets, set_count, trees, requested_trees);
}
