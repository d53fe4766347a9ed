// The start-up and tear-down order of a run (see run.h). Each stage is one
// step up; close_run undoes the steps the run took, newest first, so a run
// taken only part of the way up comes down as cleanly as a whole one.
#include "kernel/run/run.h"

#include <cstddef>
#include <iterator>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/population/initial.h"
#include "kernel/population/population.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/tree.h"
#include "kernel/report/stats.h"
#include "kernel/run/parameter_check.h"
#include "kernel/run/run_record.h"
#include "kernel/run/startup.h"
#include "kernel/run/system_statistics.h"
#include "kernel/selection/boltzman.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"

namespace vorlo {
namespace {

// Drives a run through its stages with a table of step functions, one per stage. open_run calls
// the steps in turn and records each stage only after its step returns, so the stage names the
// last step that finished. The normal close and the abandoning of a failed run share
// release_holdings, and differ in what they report and in who closes the output streams. Settings,
// and a checkpoint if there is one, must be entered between the services and outputs stages,
// because later steps read the parameters and the restarted flag.
void check_hook(int result, const char* hook) {
  if (result != 0) fatal_error("%s() failure.", hook);
}

bool reached(const run& r, run_stage stage) { return r.stage >= stage; }

void open_services(run& r) {
  if (r.program) {
    timer_stamp(r.start_time);
    timer_clear(r.evaluation_time);
    timer_clear(r.breeding_time);
  }
  check_hook(application().create_output_streams(), "app_create_output_streams");
  initialize_output_streams();
  if (r.quiet) set_quiet_mode(1);
  if (r.program) {
    print_banner();
    write_message(out_sys, 30, "initialization:\n");
  }
  initialize_parameters();
  erc_pool_init(r.storage.constants);
  init_generation_spaces(r.storage.spaces);
}

void open_outputs(run& r) {
  if (!r.report_files) return;
  if (r.restarted) continue_output_streams();
  open_output_streams();
}

void open_programs(run& r) {
  // A restarted run already has its function sets in the layout, filled in when the checkpoint was
  // read.
  if (!r.restarted) build_layout(r.layout);
  if (r.program) {
    check_parameters(r.layout);
    r.progress.emplace();
  }
  read_tree_limits(r.layout);
}

void open_application(run& r) {
  // Seeding comes first, so that any draw the application makes while initializing follows from
  // the seed.
  if (!r.restarted) initialize_random_seed();
  check_hook(application().initialize(r.restarted), "app_initialize");
}

void open_populations(run& r) {
  if (!r.restarted) r.subpops = create_initial_populations(r.layout, r.storage);
}

void complete_start_up(run& r) {
  // The plan and the breeding tables are sized by the subpopulation count, so the populations must
  // exist by now.
  build_exchange_plan(r.exchanges, r.subpops->subpop_count, r.layout.tree_count);
  build_breed_tables(r.breeding, r.subpops->subpop_count, r.layout);
  start_boltzman_temperature(r.selection);
  // Written last, so that the record includes settings completed by the earlier steps.
  write_parameter_record();
}

// The step up to each stage, indexed by run_stage.
void (*const stage_steps[])(run&) = {
    nullptr,          open_services,    open_outputs,      open_programs,
    open_application, open_populations, complete_start_up,
};
// A stage added without a step stops the build. Seven entries match closed (0) to complete (6),
// but their order is not checked and must be kept by hand.
static_assert(std::size(stage_steps) == static_cast<std::size_t>(run_stage::complete) + 1);

void print_closing_statistics(const run& r) {
  timer end_time, overall_time;
  timer_stamp(end_time);
  timer_elapsed(overall_time, r.start_time, end_time);
  print_system_statistics(overall_time, r.evaluation_time, r.breeding_time, r.storage);
}

// Everything the run holds but its output streams and its generator, newest
// first.
void release_holdings(run& r) {
  // The application is uninitialized only if its initialize hook succeeded, and before the
  // populations and parameters go. The calls below have no such test, so they also run for stages
  // that were not reached.
  if (reached(r, run_stage::application)) application().uninitialize();
  free_breed_tables(r.breeding);
  free_exchange_plan(r.exchanges);
  free_subpop_set(r.subpops);
  r.subpops = nullptr;
  free_parameters();
  erc_pool_free(r.storage.constants);
  free_generation_spaces(r.storage.spaces);
  free_function_sets(r.layout);
}

}  // namespace

void open_run(run& r, run_stage target) {
  while (r.stage < target) {
    const int next = static_cast<int>(r.stage) + 1;
    stage_steps[next](r);
    // If a step ends in a fatal error the stage stays at the one before it, and that is what
    // abandon_run sees.
    r.stage = static_cast<run_stage>(next);
  }
}

int close_run(run& r) {
  if (!reached(r, run_stage::services)) return 0;
  release_holdings(r);
  long failed_writes = 0;
  if (r.program) {
    // The timers and storage figures live in the run itself, so they can still be printed after
    // the holdings are released.
    print_closing_statistics(r);
    failed_writes = report_failed_writes();
  }
  close_output_streams();
  close_random(run_random);
  // The summary is shown before the reset, since destroying the console closes its temporary file.
  if (r.progress) r.progress->show_summary();
  r.progress.reset();
  r.stage = run_stage::closed;
  return failed_writes > 0 ? 1 : 0;
}

int statistics_subpop_count(const run& r) {
  if (r.subpops != nullptr) return r.subpops->subpop_count;
  const char* value = get_parameter("multiple.subpops");
  return value != nullptr ? text_to_int(value) : 1;
}

checkpoint_contents checkpoint_of(const run& r, int generation) {
  return {generation, r.layout, *r.subpops, r.statistics, r.storage.constants};
}

void abandon_run(run& r) {
  if (!reached(r, run_stage::services)) return;
  // This must come before release_holdings: the subpopulation count is taken from the populations
  // or from the parameters, and both are freed there.
  discard_run_statistics(r.statistics, statistics_subpop_count(r));
  release_holdings(r);
  close_random(run_random);
  r.progress.reset();
  r.stage = run_stage::closed;
}

}  // namespace vorlo
