// The ant as the kernel sees it: its table of hooks (hooks.cpp), and the
// hooks in it, each defined beside the part of the ant it concerns.
#pragma once

#include "kernel/app_hooks/app_hooks.h"

namespace vorlo {

struct function_def;

extern const application_hooks ant_application;

// function_set.cpp
int ant_build_function_sets();
// The same from a table laid out as ant_primitives (ant_primitive_count
// entries in its order), such as a copy of it with some fields changed.
int ant_build_function_sets_from(const function_def* primitives);

// world.cpp
int ant_initialize(int restarted);
int ant_open_context(eval_context& context);
void ant_close_context(eval_context& context);
void ant_uninitialize();

// fitness.cpp
void ant_evaluate_individual(eval_context& context);

// hooks.cpp
int ant_end_of_generation(int generation, subpop_set* subpops, int new_best,
                          stats_record* generation_stats, stats_record* run_stats);
const parameter_name* ant_parameter_names(int* count);

}  // namespace vorlo
