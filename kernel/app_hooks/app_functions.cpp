// The shim for applications written as app_ functions: their table, which
// is also the program's application. It is linked only into programs whose
// application leaves program_application undefined, so that an application
// with a table of its own needs none of the app_ functions.
#include "kernel/app_hooks/app_functions.h"

namespace vorlo {

// The default for applications that read no parameters of their own.
__attribute__((weak)) const parameter_name* app_parameter_names(int* count) {
  *count = 0;
  return nullptr;
}

const application_hooks& app_function_hooks() {
  static const application_hooks table{
      .create_output_streams = app_create_output_streams,
      .build_function_sets = app_build_function_sets,
      .initialize = app_initialize,
      .open_context = app_open_context,
      .close_context = app_close_context,
      .evaluation_keeps_contract = app_evaluation_keeps_contract,
      .evaluate_individual = app_evaluate_individual,
      .end_of_generation = app_end_of_generation,
      .after_breeding = app_after_breeding,
      .save_state = app_save_state,
      .restore_state = app_restore_state,
      .uninitialize = app_uninitialize,
      .parameter_names = app_parameter_names,
  };
  return table;
}

const application_hooks& program_application() { return app_function_hooks(); }

}  // namespace vorlo
