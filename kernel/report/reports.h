// The per-generation reports: the .gen, .prg and .stt summaries, the .bst and
// .his best-of-run blocks with the top individuals, and the application's
// end-of-generation hook. Called once per reported generation by the
// generation loop.
#pragma once

namespace vorlo {

struct run_statistics;
struct subpop_set;

// The settings of a run's reports, read at the start of its generation loop.
struct report_settings {
  int stt_interval = 1;  // "output.stt_interval": the generations with .stt lines
  int digits = 4;        // "output.digits": the decimals of every fitness figure
};

// "output.digits" as the reports use it (a negative value gives 6); a value
// they cannot use is a fatal error, met before anything is evaluated.
int read_report_digits();

// Computes the generation's statistics, folds them into run_stats, writes the
// reports and asks the application whether to stop. `bestn_count` is
// run_stats[0].bestn_count. Returns nonzero when the run is to stop after
// this generation.
int report_generation(run_statistics& statistics, int generation, subpop_set* set,
                      const report_settings& settings, int bestn_count);

// Writes again what report_generation wrote for `generation` to .gen, .prg,
// .stt and .his, from the population and the run statistics as that report
// left them (a checkpoint of that generation): no statistics change, no
// hook is called and nothing goes to .bst.
void replay_generation_report(run_statistics& statistics, int generation, subpop_set* set,
                              const report_settings& settings);

}  // namespace vorlo
