// The ant's function set and its one tree, "TREE", of type action.
#include "ant/ant.h"
#include "ant/primitives.h"
#include "kernel/base/memory.h"
#include "kernel/services/parameters.h"

namespace vorlo {

namespace {

// An optional primitive joins the set only when "app.use_NAME" is true. A
// given value is rewritten as 0 or 1, so that the kernel's own switch reads
// it alike; an absent one stays absent.
bool optional_primitive_wanted(const char* name) {
  const string parameter = string("app.use_") + name;
  if (get_parameter(parameter.c_str()) == nullptr) return false;
  normalize_boolean_parameter(parameter.c_str(), 0);
  return text_to_int(get_parameter(parameter.c_str())) != 0;
}

}  // namespace

int ant_build_function_sets() { return ant_build_function_sets_from(ant_primitives); }

int ant_build_function_sets_from(const function_def* primitives) {
  // The kernel edits the table it is given, so it gets a working copy: the
  // standing entries, then the optional ones asked for, in table order.
  function_def working[ant_primitive_count];
  // progn4's setting is always recorded, as runs and checkpoints have long
  // shown it.
  normalize_boolean_parameter("app.use_progn4", 0);
  int size = 0;
  for (int i = 0; i < ant_primitive_count; ++i) {
    if (i < ant_optional_first || optional_primitive_wanted(primitives[i].name))
      working[size++] = primitives[i];
  }
  function_set set;
  set.entries = working;
  set.size = size;
  const tree_request tree{0, type_action, "TREE"};
  return build_function_sets(&set, 1, &tree, 1);
}

}  // namespace vorlo
