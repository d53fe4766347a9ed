// The hooks through which the kernel calls its application. Every
// application provides all of them but app_parameter_names, which has a
// default; the kernel calls nothing else of it except the routines its
// primitives carry.
//
// The evaluation contract. With "eval.threads" above 1 (and in the worker
// processes of a distributed run) several evaluations run at once, each in
// an eval_context of its own. An evaluation, that is app_evaluate_individual
// and every primitive it runs, may:
//   - set the fitness fields of its context's individual (raw, standardized
//     and adjusted fitness, hits, needs_evaluation);
//   - change its context, including the state the application keeps in it;
//   - read the individual's trees and whatever set-up made (the function
//     sets, the tree records, the application's own data read at
//     app_initialize), which no one changes while evaluations run.
// It may not:
//   - draw random numbers (the run's generator belongs to breeding);
//   - write to output streams or files, or call signal_error or end the run;
//   - read or change the parameter database;
//   - allocate or release counted memory (mem_alloc, vorlo::vector, ...);
//   - change anything else that other evaluations may use at the same time.
// On the evaluation ranks of a distributed run (vorlo-mpi) an evaluation
// sees only what set-up makes from the run's parameters: each rank calls
// app_build_function_sets and app_initialize(0) itself and no other hook
// but the context hooks, so what an evaluation reads must not come from
// app_restore_state or be changed by app_end_of_generation or
// app_after_breeding, and the files app_initialize reads must be readable
// on every machine.
// An application whose evaluation keeps the contract says so through
// app_evaluation_keeps_contract; one that does not is always evaluated on
// one thread, in index order, and the run log says so once when more
// threads were asked for.
#pragma once

#include <cstdio>

namespace vorlo {

struct individual;
struct subpop_set;
struct stats_record;
struct eval_context;
struct parameter_name;

// Start-up; each returns 0 on success.
int app_create_output_streams();
int app_build_function_sets();
int app_initialize(int restarted);

// Makes and releases the application's state of one evaluation context
// (context.app_state). Called on the run's main thread, after
// app_initialize and before app_uninitialize, once per context; 0 on success.
int app_open_context(eval_context& context);
void app_close_context(eval_context& context);
// Nonzero when app_evaluate_individual keeps the evaluation contract above.
int app_evaluation_keeps_contract();

// Sets the fitness fields of context.ind and clears its needs_evaluation.
void app_evaluate_individual(eval_context& context);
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

// The application's own parameter names (kernel/run/parameter_check.h),
// besides the "app.use_NAME" switches of its primitives, which the kernel
// knows; *count receives their number. Optional: the kernel's default
// declares none, so an application without it still links.
const parameter_name* app_parameter_names(int* count);

}  // namespace vorlo
