// The generation reports: statistics of every subpopulation and of the whole
// population folded into the run's records, the .gen (sizes), .prg (hits and
// fitness) and .stt (one table line per scope) summaries, the best-of-run
// blocks of .bst (rewritten every generation) and .his (kept), and the
// application's end-of-generation hook.
#include "kernel/report/reports.h"

#include <cstdint>
#include <cstdio>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/population/population.h"
#include "kernel/programs/tree_text.h"
#include "kernel/report/report_numbers.h"
#include "kernel/report/stats.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"

namespace vorlo {

namespace {

// The bounds of "output.digits" (see read_report_digits).
constexpr int max_fitness_digits = 100;
// A negative precision is no precision, so "%.*lf" prints the default six.
constexpr int default_fitness_digits = 6;

// Both forms divide as doubles, so a total of 7 over 2 trees gives 3.5 where integer division
// would give 3. The count must not be zero.
double mean(std::int64_t total, std::int64_t count) {
  return static_cast<double>(total) / static_cast<double>(count);
}
double mean(double total, std::int64_t count) { return total / static_cast<double>(count); }

// These levels go with each text to the output service. The table and top-individual levels are
// also tested through detail_at_least before a line is assembled or a program printed.
constexpr int report_detail = 90;
constexpr int table_detail = 50;
constexpr int best_of_run_detail = 10;
constexpr int top_individuals_detail = 20;

// The three size lines shared by the generation and run parts of a .gen block.
void write_size_lines(const stats_record& r) {
  // The means carry three decimals whatever "output.digits" says; the digits setting applies to
  // fitness figures only.
  write_message(out_gen, report_detail,
                "            mean:   nodes: %.3lf (%d-%d); depth: %.3lf (%d-%d)\n",
                mean(r.nodes_total, r.count), r.nodes_min, r.nodes_max,
                mean(r.depth_total, r.count), r.depth_min, r.depth_max);
  write_message(out_gen, report_detail, "            best:   nodes: %d; depth: %d\n", r.nodes_best,
                r.depth_best);
  write_message(out_gen, report_detail, "            worst:  nodes: %d; depth: %d\n", r.nodes_worst,
                r.depth_worst);
}

// The generation's record is written first, then the run's. The wording and spacing must stay
// fixed: when a run is resumed, this text is produced again and compared with the file character
// by character.
void write_gen_block(const char* heading, const stats_record& g, const stats_record& r,
                     bool total) {
  write_message(out_gen, report_detail, "%s", heading);
  write_message(out_gen, report_detail, "        generation:\n");
  write_size_lines(g);
  // The two forms differ by one space before the parenthesis, the total's having four and a
  // subpopulation's three. Merging them would change the text that a resumed run looks for in its
  // older files.
  write_message(out_gen, report_detail,
                total ? "        run:    (%lld trees)\n" : "        run:   (%lld trees)\n",
                static_cast<long long>(r.count));
  write_size_lines(r);
}

// `d` is the run's "output.digits" in this function and those below.
void write_mean_hits_line(const stats_record& r, int d) {
  write_message(out_prg, report_detail,
                "            mean:   hits: %.3lf (%d-%d); standardized fitness: %.*lf\n",
                mean(r.hits_total, r.count), r.hits_min, r.hits_max, d,
                mean(r.fitness_total, r.count));
}

// Both records give a mean, a best and a worst. Only the run's best and worst name the generation
// they come from, since for `g` it is the one in the block's heading.
void write_prg_block(const char* heading, const stats_record& g, const stats_record& r, int d) {
  write_message(out_prg, report_detail, "%s", heading);
  write_message(out_prg, report_detail, "        generation stats:\n");
  write_mean_hits_line(g, d);
  write_message(out_prg, report_detail,
                "            best:   hits: %d; standardized fitness: %.*lf\n", g.hits_best, d,
                g.fitness_best);
  write_message(out_prg, report_detail,
                "            worst:  hits: %d; standardized fitness: %.*lf\n", g.hits_worst, d,
                g.fitness_worst);
  write_message(out_prg, report_detail, "        run stats:     (%lld trees)\n",
                static_cast<long long>(r.count));
  write_mean_hits_line(r, d);
  write_message(out_prg, report_detail,
                "            best:   hits: %d; standardized fitness: %.*lf; generation: %d\n",
                r.hits_best, d, r.fitness_best, r.best_generation);
  write_message(out_prg, report_detail,
                "            worst:  hits: %d; standardized fitness: %.*lf; generation: %d\n",
                r.hits_worst, d, r.fitness_worst, r.worst_generation);
}

// Nine of the twenty .stt fields: fitness, sizes and best/worst shapes.
void put_table_fields(report_line& line, const stats_record& r, int d) {
  // The order of these calls is the column order of the table. Fitness columns take `d` decimals,
  // while the mean size and depth keep three.
  put_fixed(line, mean(r.fitness_total, r.count), d);
  put_fixed(line, r.fitness_best, d);
  put_fixed(line, r.fitness_worst, d);
  put_fixed(line, mean(r.nodes_total, r.count), 3);
  put_fixed(line, mean(r.depth_total, r.count), 3);
  put_int(line, r.nodes_best);
  put_int(line, r.depth_best);
  put_int(line, r.nodes_worst);
  put_int(line, r.depth_worst);
}

// The room a table line may take: the generation and the scope, two records
// of five fixed-point fields and four ints, the newline and the end.
constexpr int table_line_room =
    2 * (5 * (max_fixed_length + 1) + 4 * (max_int_length + 1)) + 2 * (max_int_length + 1) + 2;

// The line goes into a stack buffer sized for the longest numbers: a fixed-point field takes up to
// 411 characters and a space, an int 11 and a space, so the room is 2 * (5 * 412 + 4 * 12) + 2 *
// 12 + 2 = 4242. A new column needs table_line_room raised as well, because the put functions
// trust the caller for space.
void write_table_line(int generation, int scope, const stats_record& g, const stats_record& r,
                      int d) {
  // Tested before the formatting, so a run without the table doesn't pay for twenty number
  // conversions.
  if (!detail_at_least(table_detail)) return;
  char text[table_line_room];
  report_line line{text};
  // The generation must stay first and be followed by a space: table_line in resumed_reports.cpp
  // reads it back to find where a later generation starts.
  put_int(line, generation);
  put_int(line, scope);
  put_table_fields(line, g, d);
  put_table_fields(line, r, d);
  *line.end++ = '\n';
  *line.end = '\0';
  write_text(out_stt, table_detail, text);
}

// The best-of-run lines after the heading, to both report streams.
void write_best_of_run_lines(int bst, const stats_record& best, bool several_subpops) {
  // The subpopulation is named only when there are several. best_subpop counts from 0 and is
  // printed from 1, as in the headings, so index 2 appears as 3.
  if (several_subpops) {
    write_message_to_both(bst, out_his, best_of_run_detail,
                          "              generation: %d\n"
                          "           subpopulation: %d\n"
                          "                   nodes: %d\n"
                          "                   depth: %d\n"
                          "                    hits: %d\n",
                          best.best_generation, best.best_subpop + 1, best.nodes_best,
                          best.depth_best, best.hits_best);
  } else {
    write_message_to_both(bst, out_his, best_of_run_detail,
                          "              generation: %d\n"
                          "                   nodes: %d\n"
                          "                   depth: %d\n"
                          "                    hits: %d\n",
                          best.best_generation, best.nodes_best, best.depth_best, best.hits_best);
  }
}

void write_top_heading(int bst, int bestn_count) {
  // The heading gives the number of places asked for, even if write_best_of_run then finds some of
  // them empty.
  if (bestn_count == 1) {
    write_text(bst, top_individuals_detail, "TOP INDIVIDUAL:\n\n");
    write_text(out_his, top_individuals_detail, "TOP INDIVIDUAL:\n\n");
  } else {
    write_message_to_both(bst, out_his, top_individuals_detail,
                          "TOP %d INDIVIDUALS (in order):\n\n", bestn_count);
  }
}

void write_top_entry(int bst, int rank, const individual& s, int d) {
  write_message_to_both(bst, out_his, top_individuals_detail,
                        "\n\n-- #%d --\n"
                        "                    hits: %d\n"
                        "             raw fitness: %.*lf\n"
                        "    standardized fitness: %.*lf\n"
                        "        adjusted fitness: %.*lf\n",
                        rank, s.hits, d, s.raw_fitness, d, s.standardized_fitness, d,
                        s.adjusted_fitness);
}

void print_program(int stream, const program_layout& layout, const individual& s) {
  // A stream without a file gets no program, which lets the caller pass no_stream for `bst`.
  std::FILE* file = output_stream_file(stream);
  if (file != nullptr) print_individual(layout, s, file);
}

// `bst` is out_bst, or no_stream when only the .his part is wanted.
void write_best_of_run(const run_statistics& statistics, int generation, bool several_subpops,
                       int bestn_count, int bst, int d) {
  // Element 0 is the whole population's record, so the block shows the best of the entire run and
  // not of one subpopulation.
  const stats_record& best = statistics.run_stats[0];
  // Must come before the first write to `bst`, so that .bst holds just the newest block while .his
  // collects one for each generation.
  reopen_output_stream(bst);
  write_text(bst, best_of_run_detail, "=== BEST-OF-RUN ===\n");
  // Only .his carries the current generation, on the line right after the heading.
  // best_of_run_block relies on exactly these two lines when a run is resumed.
  write_message(out_his, best_of_run_detail, "=== BEST-OF-RUN ===\n      current generation: %d\n",
                generation);
  write_best_of_run_lines(bst, best, several_subpops);

  write_top_heading(bst, bestn_count);
  for (int k = 0; k < bestn_count; ++k) {
    // An empty place is passed over without renumbering: with places 0 and 2 filled, the entries
    // are #1 and #3.
    if (best.bestn[k] == nullptr) continue;
    const individual& s = *best.bestn[k]->individual_copy;
    write_top_entry(bst, k + 1, s, d);
    // print_program takes no detail level, so the level is checked here; otherwise programs would
    // appear without their entry lines.
    if (detail_at_least(top_individuals_detail)) {
      print_program(bst, *statistics.layout, s);
      print_program(out_his, *statistics.layout, s);
    }
  }
}

// A stream id that names no stream: what is written to it goes nowhere.
constexpr int no_stream = -1;

// The generation's records: one per subpopulation, folded into element 0.
stats_record* compute_generation_stats(run_statistics& statistics, int generation, subpop_set* set,
                                       int bestn_count) {
  // Subpopulation i has record i + 1 and element 0 is the total, so three subpopulations need four
  // records. The caller frees them with the same count.
  stats_record* generation_stats = allocate_stats_records(set->subpop_count + 1, bestn_count);
  for (int i = 0; i < set->subpop_count; ++i) {
    stats_record& g = generation_stats[i + 1];
    stats_compute(statistics, &g, set->populations[i], generation, i);
    // The total is built only by folding, so each subpopulation's record must be computed before
    // this call.
    stats_accumulate(&generation_stats[0], &g);
  }
  return generation_stats;
}

// Every text of the generation's report but the application's, from its
// records and the run's as they stand after it.
void write_generation_texts(int generation, const subpop_set* set,
                            const stats_record* generation_stats, const run_statistics& statistics,
                            const report_settings& settings, int bestn_count, int bst) {
  // The run's records use the same indexing as the generation's, 0 for the total and i + 1 for
  // subpopulation i.
  const stats_record* run_stats = statistics.run_stats;
  const int subpop_count = set->subpop_count;
  const bool several_subpops = subpop_count > 1;
  // The interval must not be zero. With 5, table lines are written for generations 0, 5, 10 and so
  // on.
  const bool table_due = generation % settings.stt_interval == 0;
  const int d = settings.digits;
  // gen_block scans for this heading to find where a generation begins in .gen and .prg, so the
  // two formats must change together.
  write_message(out_gen, report_detail, "=== GENERATION %d ===\n", generation);
  write_message(out_prg, report_detail, "=== GENERATION %d ===\n", generation);
  // With a single subpopulation its blocks would only repeat the total, so just the total is
  // written and .stt gets scope 0 alone.
  if (several_subpops) {
    for (int i = 0; i < subpop_count; ++i) {
      const stats_record& g = generation_stats[i + 1];
      // The longest heading is 18 characters of text, 10 digits, a colon and a newline, which fits
      // with its null.
      char heading[48];
      std::snprintf(heading, sizeof heading, "    subpopulation %d:\n", i + 1);
      write_gen_block(heading, g, run_stats[i + 1], false);
      write_prg_block(heading, g, run_stats[i + 1], d);
      if (table_due) write_table_line(generation, i + 1, g, run_stats[i + 1], d);
    }
  }
  write_gen_block("    total population:\n", generation_stats[0], run_stats[0], true);
  write_prg_block("    total population:\n", generation_stats[0], run_stats[0], d);
  if (table_due && detail_at_least(table_detail))
    write_table_line(generation, 0, generation_stats[0], run_stats[0], d);
  write_best_of_run(statistics, generation, several_subpops, bestn_count, bst, d);
}

}  // namespace

// An unset parameter gives 4 decimals, -3 gives 6, 100 is accepted and 101 is fatal. The upper
// bound also protects the table line: max_fixed_length leaves room for 100 decimals and put_fixed
// doesn't check the room it is given.
int read_report_digits() {
  const char* text = get_parameter("output.digits");
  int digits = text == nullptr ? 4 : text_to_int(text);
  if (digits < 0) digits = default_fitness_digits;
  // Beyond this every fitness field would run to gigabytes of digits.
  if (digits > max_fitness_digits)
    fatal_error("\"output.digits\" must be at most %d.", max_fitness_digits);
  return digits;
}

// The order matters: the generation's records are computed, folded into the run's, written out,
// shown to the application and then freed. `bestn_count` sizes the new records and bounds the loop
// over the run's best individuals.
int report_generation(run_statistics& statistics, int generation, subpop_set* set,
                      const report_settings& settings, int bestn_count) {
  const int subpop_count = set->subpop_count;
  stats_record* run_stats = statistics.run_stats;
  stats_record* generation_stats =
      compute_generation_stats(statistics, generation, set, bestn_count);
  // Folding comes before the texts, so the run figures printed for a generation already include
  // it.
  for (int i = 0; i < subpop_count; ++i)
    stats_accumulate(&run_stats[i + 1], &generation_stats[i + 1]);
  // The result for the whole population is what the application's hook receives as `new_best`; the
  // results for single subpopulations are dropped.
  const int new_best = stats_accumulate(&run_stats[0], &generation_stats[0]);
  write_generation_texts(generation, set, generation_stats, statistics, settings, bestn_count,
                         out_bst);

  // The hook runs after all texts are written but before .bst is closed, so what the application
  // adds to .bst follows the best-of-run block.
  const int stop =
      application().end_of_generation(generation, set, new_best, generation_stats, run_stats);
  close_output_stream(out_bst);

  // The hook was handed these records, so they can be freed only once it has returned.
  free_stats_records(generation_stats, subpop_count + 1);
  saved_sweep(statistics);
  return stop;
}

// The generation's records are computed again, but not folded: run_stats already contains this
// generation, and a second fold would count its trees twice. The texts then match the first
// report, provided the settings are the same.
void replay_generation_report(run_statistics& statistics, int generation, subpop_set* set,
                              const report_settings& settings) {
  const int bestn_count = statistics.run_stats[0].bestn_count;
  stats_record* generation_stats =
      compute_generation_stats(statistics, generation, set, bestn_count);
  write_generation_texts(generation, set, generation_stats, statistics, settings, bestn_count,
                         no_stream);
  free_stats_records(generation_stats, set->subpop_count + 1);
  saved_sweep(statistics);
}

}  // namespace vorlo
