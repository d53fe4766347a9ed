// The ant's table of hooks and the hooks that belong to no other part of it:
// its best-of-run report and the names of its parameters. It leaves the
// hooks it has no use for to the kernel's defaults (no streams of its own,
// no work after breeding, no state in checkpoints beyond what set-up
// rebuilds).
#include "ant/ant.h"
#include "ant/world.h"
#include "kernel/evaluation/local_evaluation.h"
#include "kernel/population/population.h"
#include "kernel/report/stats.h"
#include "kernel/run/parameter_check.h"
#include "kernel/services/output.h"

namespace vorlo {

namespace {

// The ant's settings besides the switches of its primitives; the optional
// primitives' switches are named here too, for they are read even when their
// primitive stays out of the set.
const parameter_name ant_parameters[] = {
    {"app.trail", name_required},
    {"app.maxtime", 0},
    {"app.use_progn4", 0},
    {"app.use_if-food-ahead", 0},
};

}  // namespace

const parameter_name* ant_parameter_names(int* count) {
  *count = sizeof ant_parameters / sizeof ant_parameters[0];
  return ant_parameters;
}

// Runs the best individual of the run once more, in the replay context,
// through a record that shares its trees so the saved copy keeps its own
// fields, and shows its path.
int ant_end_of_generation(int, subpop_set* subpops, int, stats_record*, stats_record* run) {
  if (run == nullptr || run[0].bestn == nullptr || run[0].bestn[0] == nullptr) return 0;
  individual replay = *run[0].bestn[0]->individual_copy;
  eval_context& context = replay_context(*subpops->populations[0]->layout);
  evaluate_individual(context, &replay);
  const ant_walk& walk = walk_of(context);
  write_text(out_bst, 50, "BEST OF RUN INDIVIDUAL:\n");
  write_message(out_bst, 50, "   time taken: %d/%d\n", walk.time, world.max_time);
  write_message(out_bst, 50, "food consumed: %d/%d\n", walk.eaten, world.food_total);
  write_text(out_bst, 50, "path: \n");
  print_grid(out_bst, walk.grid);
  return 0;
}

const application_hooks ant_application{
    .build_function_sets = ant_build_function_sets,
    .initialize = ant_initialize,
    .open_context = ant_open_context,
    .close_context = ant_close_context,
    // The ant's evaluation reads the trail and changes only its walk.
    .evaluation_keeps_contract = [] { return 1; },
    .evaluate_individual = ant_evaluate_individual,
    .end_of_generation = ant_end_of_generation,
    .uninitialize = ant_uninitialize,
    .parameter_names = ant_parameter_names,
};

// vorlo is the kernel with the ant.
const application_hooks& program_application() { return ant_application; }

}  // namespace vorlo
