// The table of hooks through which the kernel calls its application. The
// application fills an application_hooks record and hands it to the run
// (run_main); the kernel calls nothing else of it except the routines its
// primitives carry. Two hooks are required, build_function_sets and
// evaluate_individual, since without them there is nothing to evolve; every
// other entry may stay null and then does what the comment beside it says.
// A missing required hook ends the run at start-up with a fatal error naming
// it.
//
// The evaluation contract. With "eval.threads" above 1 (and in the worker
// processes of a distributed run) several evaluations run at once, each in
// an eval_context of its own. An evaluation, that is evaluate_individual and
// every primitive it runs, may:
//   - set the fitness fields of its context's individual (raw, standardized
//     and adjusted fitness, hits, needs_evaluation);
//   - change its context, including the state the application keeps in it;
//   - read the individual's trees and whatever set-up made (the function
//     sets, the tree records, the application's own data read at
//     initialize), which no one changes while evaluations run.
// It may not:
//   - draw random numbers (the run's generator belongs to breeding);
//   - write to output streams or files, or call signal_error or end the run;
//   - read or change the parameter database;
//   - allocate or release counted memory (mem_alloc, vorlo::vector, ...);
//   - change anything else that other evaluations may use at the same time.
// On the evaluation ranks of a distributed run (vorlo-mpi) an evaluation
// sees only what set-up makes from the run's parameters: each rank opens a
// fresh run of its own (create_output_streams, build_function_sets,
// initialize(0)), its contexts and finally uninitialize, but never
// end_of_generation, after_breeding, save_state or restore_state, so what
// an evaluation reads must not come from restore_state or be changed by
// end_of_generation or after_breeding, and the files initialize reads must
// be readable on every machine.
// An application whose evaluation keeps the contract says so through
// evaluation_keeps_contract; one that does not is always evaluated on one
// thread, in index order, and the run log says so once when more threads
// were asked for.
#pragma once

#include <cstdio>

namespace vorlo {

struct individual;
struct subpop_set;
struct stats_record;
struct eval_context;
struct parameter_name;
struct program_layout;

// The hooks in the order a run first calls them. Results of type int are 0
// on success unless the comment says otherwise.
struct application_hooks {
  // First at start-up, before the output streams exist. Default: 0.
  int (*create_output_streams)() = nullptr;
  // Required. Declares the function sets and trees (build_function_sets of
  // kernel/programs/function_sets.h); on a fresh run at start-up, on a
  // resumed one while the checkpoint is read.
  int (*build_function_sets)() = nullptr;
  // After the function sets and the seed, on fresh and resumed runs alike.
  // Default: nothing to set up, 0.
  int (*initialize)(int restarted) = nullptr;

  // Make and release the application's state of one evaluation context
  // (context.app_state). Called on the run's main thread, after initialize
  // and before uninitialize, once per context. Default: no state (app_state
  // stays null), 0.
  int (*open_context)(eval_context& context) = nullptr;
  void (*close_context)(eval_context& context) = nullptr;
  // Nonzero when evaluate_individual keeps the evaluation contract above.
  // Default: 0, so an application that does not say evaluates on one thread.
  int (*evaluation_keeps_contract)() = nullptr;

  // Required. Sets the fitness fields of context.ind and clears its
  // needs_evaluation.
  void (*evaluate_individual)(eval_context& context) = nullptr;
  // After each generation's reports; nonzero stops the run. generation_stats
  // and run_stats are arrays of subpop_count + 1 records, element 0 the
  // whole. Default: 0, the run goes on to its last generation.
  int (*end_of_generation)(int generation, subpop_set* subpops, int new_best,
                           stats_record* generation_stats, stats_record* run_stats) = nullptr;
  // After each generation's breeding. Default: nothing.
  void (*after_breeding)(int generation, subpop_set* subpops) = nullptr;

  // The application section of a checkpoint, written and read. Default:
  // nothing (the section stays empty).
  void (*save_state)(std::FILE* file) = nullptr;
  void (*restore_state)(std::FILE* file) = nullptr;

  // First step of tear-down. Default: nothing.
  void (*uninitialize)() = nullptr;

  // The application's own parameter names (kernel/run/parameter_check.h),
  // besides the "app.use_NAME" switches of its primitives, which the kernel
  // knows; *count receives their number. Default: none.
  const parameter_name* (*parameter_names)(int* count) = nullptr;
};

// Makes `hooks`, with the defaults in its empty optional entries, the
// application that application() gives; a required hook missing is a fatal
// error. The run calls it first of all.
void use_application(const application_hooks& hooks);

// The application in use, every entry filled. One per process, as the
// application's own state is (its globals), installed with use_application
// before a run opens (run_main does it); the layers that call hooks reach it
// here.
const application_hooks& application();

// Builds `layout` through the application's build_function_sets hook, whose
// call of vorlo::build_function_sets fills it: the run's programs stage and
// the checkpoint reader both build their layout this way. A nonzero result,
// or a hook that built no tree, is a fatal error naming the hook.
void build_layout(program_layout& layout);

// The application of a program built on the kernel's entry points
// (kernel/run/main.cpp, kernel/mpi/mpi_main.cpp): the program's application
// defines it. For an application written as app_ functions the kernel's
// shim defines it (kernel/app_hooks/app_functions.h).
const application_hooks& program_application();

}  // namespace vorlo

// The hooks as app_ functions, for the applications written that way.
#include "kernel/app_hooks/app_functions.h"
