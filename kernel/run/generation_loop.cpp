// The generation loop. Each generation is evaluated, reported, checkpointed
// when the schedule says so, then (unless it is the last) exchanged between
// subpopulations and bred into the next one. A resumed run starts at the
// checkpoint's generation, which was evaluated and reported before the
// checkpoint was written, and continues with its checkpoint test, exchange
// and breeding. A stop request (SIGINT, SIGTERM) ends the run at the next
// checkpoint step (that of the generation being evaluated, or of the one
// being bred; for a request made during start-up, that of the first
// generation), as the last generation would, except that the checkpoint is
// always written: it is the one an interval checkpoint of that generation
// would be, so the resumed run goes on with that generation's exchange and
// breeding.
#include "kernel/run/generation_loop.h"

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/base/memory.h"
#include "kernel/base/timers.h"
#include "kernel/breeding/breeding.h"
#include "kernel/checkpoint/checkpoint.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/exchange/exchange.h"
#include "kernel/population/population.h"
#include "kernel/programs/erc.h"
#include "kernel/report/reports.h"
#include "kernel/report/resumed_reports.h"
#include "kernel/report/stats.h"
#include "kernel/run/progress.h"
#include "kernel/run/run.h"
#include "kernel/run/stop_request.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"

namespace vorlo {

namespace {

struct loop_settings {
  int max_generations = 0;
  int exchange_interval = 0;  // read only with several subpopulations
  checkpoint_settings checkpoints;
  report_settings reports;
};

// A setting that must exist and be at least 1.
int positive_setting(const char* name) {
  const char* text = get_parameter(name);
  if (text == nullptr) fatal_error("no value specified for \"%s\".", name);
  int value = text_to_int(text);
  if (value < 1) fatal_error("\"%s\" must be greater than zero.", name);
  return value;
}

loop_settings read_loop_settings(int subpop_count) {
  loop_settings s;
  s.max_generations = positive_setting("max_generations");
  if (subpop_count > 1) s.exchange_interval = positive_setting("multiple.exch_gen");
  s.reports.stt_interval = positive_setting("output.stt_interval");
  s.checkpoints = read_checkpoint_settings(s.max_generations);
  s.reports.digits = read_report_digits();
  return s;
}

// Every best-of list needs as many individuals as it has entries.
void check_bestn_fits(const subpop_set* set, const run_statistics& statistics) {
  const int bestn = statistics.run_stats[0].bestn_count;
  for (int i = 0; i < set->subpop_count; ++i) {
    const int size = set->populations[i]->size;
    if (bestn > size) {
      fatal_error("\"output.bestn\" is %d, larger than the %d individuals of subpopulation %d.",
                  bestn, size, i + 1);
    }
  }
}

void announce_checkpoints(int interval) {
  if (interval > 0) {
    write_message(
        out_sys, 20,
        "checkpointing will be done every %d generations and after the last generation.\n",
        interval);
  } else if (interval == 0) {
    write_message(out_sys, 20, "checkpointing will be done only after the last generation.\n");
  } else {
    write_message(out_sys, 20, "no checkpointing will be done.\n");
  }
}

// Evaluates every subpopulation; returns the elapsed time.
timer evaluate_generation(evaluator& evaluation, subpop_set* set) {
  timer start, end, elapsed;
  timer_stamp(start);
  evaluate_subpops(evaluation, set);
  timer_stamp(end);
  timer_elapsed(elapsed, start, end);
  return elapsed;
}

// Breeds every subpopulation into its next generation; returns the elapsed
// time.
timer breed_subpopulations(subpop_set* set, const breed_table_set& tables,
                           selection_state& selection, program_storage& storage) {
  timer start, end, elapsed;
  timer_stamp(start);
  for (int i = 0; i < set->subpop_count; ++i) {
    set->populations[i] =
        breed_generation(set->populations[i], tables.tables[i], selection, storage);
  }
  timer_stamp(end);
  timer_elapsed(elapsed, start, end);
  return elapsed;
}

}  // namespace

void run_generations(run& r, evaluator& evaluation) {
  subpop_set* set = r.subpops;
  const int start_generation = r.start_generation;
  const int restarted = r.restarted;
  run_statistics& statistics = r.statistics;
  progress_console* progress = r.progress ? &*r.progress : nullptr;
  if (!restarted) stats_init_run(statistics, r.layout, set->subpop_count);
  check_bestn_fits(set, statistics);
  const loop_settings s = read_loop_settings(set->subpop_count);
  if (restarted) continue_report_files(statistics, start_generation, set, s.reports);
  if (progress != nullptr) progress->loop_started(s.max_generations);

  write_text(out_sys, 10, "\n\nstarting evolution.\n");
  announce_checkpoints(s.checkpoints.interval);

  int stop = 0;
  bool stopped_on_request = false;
  for (int g = start_generation; g <= s.max_generations && !stop && !stopped_on_request; ++g) {
    write_message(out_sys, 20, "=== generation %d.\n", g);

    if (!(restarted && g == start_generation)) {
      timer elapsed = evaluate_generation(evaluation, set);
      write_message(out_sys, 40, "    evaluation complete.  (%s)\n", timer_format(elapsed));
      timer_accumulate(r.evaluation_time, elapsed);

      stop = report_generation(statistics, g, set, s.reports, statistics.run_stats[0].bestn_count);
      if (stop) write_message(out_sys, 30, "user termination criterion met.\n");
      flush_output_streams();
      if (progress != nullptr) progress->generation_done(g, set, statistics);
    }

    const bool last = g == s.max_generations || stop;
    stopped_on_request = !last && stop_request_signal() != 0;
    if (stopped_on_request) {
      checkpoint_stopped_run(r, g, s.checkpoints);
    } else if (checkpoint_due(g, start_generation, s.checkpoints.interval, last)) {
      const string name = checkpoint_file_name(s.checkpoints.name_template.c_str(), g);
      if (!checkpoint_write(checkpoint_of(r, g), s.checkpoints, name.c_str()))
        note_failed_write(name.c_str());
    }

    if (!last && !stopped_on_request) {
      if (set->subpop_count > 1 && g != 0 && g % s.exchange_interval == 0) {
        exchange_individuals(r.exchanges, set, migration_context(evaluation), r.selection);
        write_message(out_sys, 10, "    subpopulation exchange complete.\n");
      }
      timer elapsed = breed_subpopulations(set, r.breeding, r.selection, r.storage);
      application().after_breeding(g, set);
      write_message(out_sys, 30, "    breeding complete.    (%s)\n", timer_format(elapsed));
      timer_accumulate(r.breeding_time, elapsed);
    }

    erc_collect(r.storage.constants);
    flush_output_streams();
  }

  erc_collect(r.storage.constants);
  if (progress != nullptr) progress->run_done(statistics);
  stats_free_run(statistics, set->subpop_count);
}

}  // namespace vorlo
