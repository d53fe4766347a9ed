// One run of the kernel from start-up to tear-down: what a run holds besides
// the records of the layers below, and the pair of routines that bring a run
// up stage by stage and take it down again. The order of both is written
// here once; the program, the benchmarks, the fuzz feeders and the tests'
// fixtures all go through it, each as far as it needs.
#pragma once

#include <optional>

#include "kernel/base/timers.h"
#include "kernel/breeding/breeding.h"
#include "kernel/checkpoint/checkpoint.h"
#include "kernel/exchange/exchange.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/program_storage.h"
#include "kernel/report/stats.h"
#include "kernel/run/progress.h"
#include "kernel/selection/selection.h"

namespace vorlo {

struct subpop_set;

// The stages in the order a run reaches them; each holds every one before it.
enum class run_stage {
  closed,
  // Output streams holding their text in memory, an empty parameter
  // database, the constant pool and the generation spaces. The settings are
  // entered here (a command line, a checkpoint, a test's own).
  services,
  // The output streams on their report files (unless the run has none).
  outputs,
  // The run's layout: the function sets (unless a checkpoint, read at the
  // services stage, built them into it) and the tree limits; a program run
  // checks its settings once the sets are built (their "app.use_NAME"
  // switches are among the names it knows) and opens its progress console.
  // The layout stays read-only from here until the close releases it.
  programs,
  // The generator seeded from "random_seed" (unless restarted) and the
  // application initialised.
  application,
  // The initial populations, unless a checkpoint brought them.
  populations,
  // The exchange plan, the breeding tables, the Boltzmann temperature and
  // the parameter record: ready for the generation loop.
  complete,
};

struct run {
  // The program's own run, set before opening: it has the banner, its
  // settings checked, a progress console and the closing system statistics.
  bool program = false;
  // The console echo off from the start, as the tests, the benchmarks and
  // the fuzz feeders want it.
  bool quiet = false;
  // Off: the output streams keep their text in memory and never open their
  // files (an evaluation rank, which writes nothing; tests that need no
  // report files).
  bool report_files = true;

  run_stage stage = run_stage::closed;
  int restarted = 0;  // 1 when the settings came with a checkpoint
  int start_generation = 0;
  program_layout layout;  // read-only from the programs stage to the close
  // The generation spaces and the constant pool, from the services stage to
  // the close (their figures stay for the closing statistics).
  program_storage storage;
  subpop_set* subpops = nullptr;
  exchange_plan exchanges;
  breed_table_set breeding;
  selection_state selection;
  run_statistics statistics;  // from the first generation's report (or the checkpoint) to the end

  timer start_time = 0;
  timer evaluation_time = 0;  // accumulated by the generation loop
  timer breeding_time = 0;
  std::optional<progress_console> progress;  // program runs only
};

// Brings `r` from its stage up to `target` through every stage between.
// Opening a run that is already at or past `target` does nothing.
void open_run(run& r, run_stage target);

// Takes `r` down from whatever stage it reached, in the reverse order. A
// program run ends with its system statistics and the count of the writes
// that failed before its streams close, and the progress summary last; it
// returns 1 when some output could not be written (a run that went on
// without some of its output must not look complete). Otherwise 0.
int close_run(run& r);

// The number of subpopulations the run's statistics are kept for: those of
// its populations, or before they exist "multiple.subpops" (a checkpoint's
// statistics are read only after a population section of that count).
int statistics_subpop_count(const run& r);

// What a checkpoint of `r` at `generation` holds (r must have its
// populations).
checkpoint_contents checkpoint_of(const run& r, int generation);

// Takes down a run that a fatal error ends, on the way out to its boundary:
// all it holds is given back, nothing more is written, and the output
// streams are left to the boundary, which closes them after the error's
// lines.
void abandon_run(run& r);

}  // namespace vorlo
