// The hooks through which the kernel calls its application. Every
// application provides all of them; the kernel calls nothing else of it
// except the routines its primitives carry.
#pragma once

#include <cstdio>

namespace vorlo {

struct individual;
struct subpop_set;
struct stats_record;

// Start-up; each returns 0 on success.
int app_create_output_streams();
int app_build_function_sets();
int app_initialize(int restarted);

// Sets the fitness fields of the individual and clears needs_evaluation.
void app_evaluate_individual(individual* ind);
// After each generation's reports; nonzero stops the run. generation_stats
// and run_stats are arrays of subpop_count + 1 records, element 0 the whole.
int app_end_of_generation(int generation, subpop_set* subpops, int new_best,
                          stats_record* generation_stats, stats_record* run_stats);
void app_after_breeding(int generation, subpop_set* subpops);

// The application section of a checkpoint.
void app_save_state(std::FILE* file);
void app_restore_state(std::FILE* file);

// First step of tear-down.
void app_uninitialize();

}  // namespace vorlo
