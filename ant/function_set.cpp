// The ant's function set and its one tree, "TREE", of type action.
#include <cstdlib>

#include "ant/primitives.h"
#include "kernel/app_hooks/app_hooks.h"
#include "kernel/services/parameters.h"

namespace vorlo {

int app_build_function_sets() {
  // The kernel edits the table it is given, so it gets a working copy.
  function_def working[ant_primitive_count];
  for (int i = 0; i < ant_primitive_count; ++i) working[i] = ant_primitives[i];
  normalize_boolean_parameter("app.use_progn4", 0);
  const bool use_progn4 = std::atoi(get_parameter("app.use_progn4")) != 0;
  function_set set;
  set.entries = working;
  set.size = use_progn4 ? ant_primitive_count : ant_primitive_count - 1;
  const tree_request tree{0, type_action, "TREE"};
  return build_function_sets(&set, 1, &tree, 1);
}

}  // namespace vorlo
