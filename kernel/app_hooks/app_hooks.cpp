// The application in use, the defaults of its optional hooks, and the
// building of a layout through its hook.
#include "kernel/app_hooks/app_hooks.h"

#include "kernel/programs/function_sets.h"
#include "kernel/services/output.h"

namespace vorlo {
namespace {

// Holds the process-wide hook table that callers reach through application(). use_application
// checks the two required hooks, copies the given table, replaces its null optional entries with
// the do-nothing functions here and installs the result. Callers can therefore call an optional
// hook without testing it for null. build_layout depends on that installed table, so
// use_application has to come first.
int succeed() { return 0; }
int succeed_at_initialize(int) { return 0; }
int open_no_state(eval_context&) { return 0; }
void close_no_state(eval_context&) {}
int keep_no_contract() { return 0; }
int go_on(int, subpop_set*, int, stats_record*, stats_record*) { return 0; }
void nothing_after_breeding(int, subpop_set*) {}
void no_state_in_checkpoint(std::FILE*) {}
void nothing_to_release() {}
const parameter_name* no_names(int* count) {
  *count = 0;
  return nullptr;
}

// The two null entries are the required hooks: they have no fallback, and use_application rejects
// a table that lacks either.
const application_hooks defaults{
    .create_output_streams = succeed,
    .build_function_sets = nullptr,
    .initialize = succeed_at_initialize,
    .open_context = open_no_state,
    .close_context = close_no_state,
    .evaluation_keeps_contract = keep_no_contract,
    .evaluate_individual = nullptr,
    .end_of_generation = go_on,
    .after_breeding = nothing_after_breeding,
    .save_state = no_state_in_checkpoint,
    .restore_state = no_state_in_checkpoint,
    .uninitialize = nothing_to_release,
    .parameter_names = no_names,
};

// Until use_application runs, the required entries here are null, so build_layout must not be
// called yet.
application_hooks in_use = defaults;

// Both parameters deduce the same Hook, so a fallback with a different signature does not compile.
template <class Hook>
void fill(Hook& entry, Hook fallback) {
  if (entry == nullptr) entry = fallback;
}

template <class Hook>
void require(Hook entry, const char* name) {
  if (entry == nullptr) fatal_error("the application has no %s hook.", name);
}

}  // namespace

void use_application(const application_hooks& hooks) {
  require(hooks.build_function_sets, "build_function_sets");
  require(hooks.evaluate_individual, "evaluate_individual");
  // Filling a copy leaves the caller's const table as it was.
  application_hooks filled = hooks;
  fill(filled.create_output_streams, defaults.create_output_streams);
  fill(filled.initialize, defaults.initialize);
  fill(filled.open_context, defaults.open_context);
  fill(filled.close_context, defaults.close_context);
  fill(filled.evaluation_keeps_contract, defaults.evaluation_keeps_contract);
  fill(filled.end_of_generation, defaults.end_of_generation);
  fill(filled.after_breeding, defaults.after_breeding);
  fill(filled.save_state, defaults.save_state);
  fill(filled.restore_state, defaults.restore_state);
  fill(filled.uninitialize, defaults.uninitialize);
  fill(filled.parameter_names, defaults.parameter_names);
  // Installed last, so a missing required hook leaves the previous table in place.
  in_use = filled;
}

const application_hooks& application() { return in_use; }

void build_layout(program_layout& layout) {
  int result;
  {
    // The hook takes no layout argument; this scope ties its build to `layout` and ends before the
    // result is checked.
    const layout_build_scope building(layout);
    result = in_use.build_function_sets();
  }
  if (result != 0) fatal_error("app_build_function_sets() failure.");
  // Catches a hook that returns 0 without having declared a tree.
  if (layout.tree_count < 1) fatal_error("app_build_function_sets() built no trees.");
}

}  // namespace vorlo
