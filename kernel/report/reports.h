// The per-generation reports: the .gen, .prg and .stt summaries, the .bst and
// .his best-of-run blocks with the top individuals, and the application's
// end-of-generation hook. Called once per reported generation by the
// generation loop.
#pragma once

namespace vorlo {

struct subpop_set;

// The decimals of every fitness figure, "output.digits" (a negative value
// gives 6), read and checked at the start of every run's generation loop,
// before the first generation, so that a value the reports cannot use ends
// the run before anything is evaluated.
void read_report_digits();
int report_digits();

// Computes the generation's statistics, folds them into run_stats, writes the
// reports and asks the application whether to stop. `stt_interval` selects the
// generations that get .stt lines; `bestn_count` is run_stats[0].bestn_count.
// Returns nonzero when the run is to stop after this generation.
int report_generation(int generation, subpop_set* set, int stt_interval, int bestn_count);

// Writes again what report_generation wrote for `generation` to .gen, .prg,
// .stt and .his, from the population and the run statistics as that report
// left them (a checkpoint of that generation): no statistics change, no
// hook is called and nothing goes to .bst.
void replay_generation_report(int generation, subpop_set* set, int stt_interval);

}  // namespace vorlo
