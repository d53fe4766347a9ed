// The application hooks as free functions in namespace vorlo, the way
// applications were first written against the kernel: a program whose
// application defines these and no program_application gets a table of them
// from the shim (app_functions.cpp). Every function is required but
// app_parameter_names, which has a default. kernel/app_hooks/app_hooks.h
// includes this, so that such applications build as they always did.
#pragma once

#include <cstdio>

#include "kernel/app_hooks/app_hooks.h"

namespace vorlo {

int app_create_output_streams();
int app_build_function_sets();
int app_initialize(int restarted);
int app_open_context(eval_context& context);
void app_close_context(eval_context& context);
int app_evaluation_keeps_contract();
void app_evaluate_individual(eval_context& context);
int app_end_of_generation(int generation, subpop_set* subpops, int new_best,
                          stats_record* generation_stats, stats_record* run_stats);
void app_after_breeding(int generation, subpop_set* subpops);
void app_save_state(std::FILE* file);
void app_restore_state(std::FILE* file);
void app_uninitialize();
const parameter_name* app_parameter_names(int* count);

// The table of the functions above.
const application_hooks& app_function_hooks();

}  // namespace vorlo
