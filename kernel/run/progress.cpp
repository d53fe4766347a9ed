// The progress lines and the closing summary on standard error. The figures
// are standardized fitness as the application sets it (lower is better, 0 a
// perfect score) and hits; "best" is the individual of greatest adjusted
// fitness, the kernel's own order.
#include "kernel/run/progress.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kernel/base/memory.h"
#include "kernel/population/population.h"
#include "kernel/programs/tree_text.h"
#include "kernel/report/stats.h"
#include "kernel/run/run_record.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"

namespace vorlo {

namespace {

// Turns the run's statistics into console text on standard error. For each generation it makes one
// pass over the individuals of every subpopulation, combines that with the best of run taken from
// the statistics, and prints a line with a time estimate. The closing summary is composed earlier
// than it is shown: run_done writes it to a temporary file while the statistics can still be read,
// and show_summary copies it out and closes the file. When the setting turns progress off, nothing
// is printed and no file is made.
bool read_progress_setting() {
  const char* text = get_parameter("output.progress");
  string value = text != nullptr ? text : "auto";
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (value == "auto") return isatty(fileno(stderr)) != 0;
  const int on = parse_boolean(value.c_str());
  // A missing setting has become "auto" and returned by now, so text is not null here and the
  // message can quote the value as the user typed it, before lowercasing.
  if (on < 0)
    fatal_error("\"%s\" is not a legal value for \"output.progress\" (on, off or auto).", text);
  return on == 1;
}

// Tenths of a second below a minute, h:mm:ss above.
string clock_text(double seconds) {
  // An estimate can come out negative if the generation passes the maximum; it is shown as 0.0s.
  if (seconds < 0) seconds = 0;
  char text[32];
  // The limit is 59.95 rather than 60 because one decimal would round 59.97 up to "60.0s". That
  // value takes the other branch instead, where adding 0.5 and truncating gives 60 whole seconds,
  // printed as "0:01:00".
  if (seconds < 59.95) {
    std::snprintf(text, sizeof text, "%.1fs", seconds);
  } else {
    const long whole = static_cast<long>(seconds + 0.5);
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  }
  return text;
}

struct generation_figures {
  const individual* best = nullptr;
  double standardized_total = 0.0;
  double nodes_total = 0.0;
  int count = 0;
};

// The best is a pointer into the populations, so it holds only while they stay unchanged. An empty
// set gives a null best and a count of 0, which callers must test before dividing.
generation_figures figures_of(const subpop_set* set) {
  generation_figures f;
  for (int i = 0; i < set->subpop_count; ++i) {
    const population* pop = set->populations[i];
    for (int j = 0; j < pop->size; ++j) {
      const individual& ind = pop->individuals[j];
      // The strict comparison keeps the first individual found when several tie.
      if (f.best == nullptr || ind.adjusted_fitness > f.best->adjusted_fitness) f.best = &ind;
      f.standardized_total += ind.standardized_fitness;
      f.nodes_total += individual_size(*pop->layout, ind);
      ++f.count;
    }
  }
  return f;
}

// Returns null until the statistics hold a best individual, so callers must check before using
// run_stats[0].
const individual* best_of_run(const run_statistics& statistics) {
  const stats_record* run_stats = statistics.run_stats;
  if (run_stats == nullptr || run_stats[0].bestn == nullptr || run_stats[0].bestn[0] == nullptr)
    return nullptr;
  return run_stats[0].bestn[0]->individual_copy;
}

// The run's files by full path: the report streams, then the record.
void print_file_names(std::FILE* out) {
  const char* base_name = get_parameter("output.basename");
  std::error_code error;
  // The overload with an error code does not throw for a path that can't be resolved; the name is
  // then printed as it was given.
  std::filesystem::path base =
      std::filesystem::absolute(base_name != nullptr ? base_name : "vorlo", error);
  if (error) base = base_name != nullptr ? base_name : "vorlo";
  std::fprintf(out, "files: %s%s", base.c_str(), output_stream_extension(0));
  for (int slot = 1; slot < output_stream_count(); ++slot)
    std::fprintf(out, " %s", output_stream_extension(slot));
  const string record = parameter_record_path();
  // Only the last four characters are printed, which are the ".par" that parameter_record_path
  // appends. A suffix of another length there needs this offset changed too.
  std::fprintf(out, " %s\n", record.c_str() + record.size() - 4);
}

}  // namespace

progress_console::progress_console() : on_(read_progress_setting()) {}

progress_console::~progress_console() {
  if (summary_ != nullptr) std::fclose(summary_);
}

void progress_console::loop_started(int max_generations) {
  max_generations_ = max_generations;
  started_ = std::chrono::steady_clock::now();
}

void progress_console::generation_done(int generation, const subpop_set* set,
                                       const run_statistics& statistics) {
  if (!on_) return;
  const generation_figures f = figures_of(set);
  const individual* run_best = best_of_run(statistics);
  // Leaving before reported_ goes up keeps a generation that was not shown out of the time
  // estimate, and keeps the means below from dividing by zero.
  if (f.best == nullptr || run_best == nullptr) return;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const int done = ++reported_;
  // The average covers the generations shown by this process, not the generation number, so a
  // resumed run is estimated properly. If the first one shown is generation 10 of 50 after 2
  // seconds, the estimate is 2 / 1 * 40 = 80 seconds, printed as "0:01:20".
  const double left = elapsed / done * (max_generations_ - generation);
  std::fprintf(stderr,
               "generation %d of %d: best %g (%d hits), mean %g; run best %g (generation %d); "
               "mean size %.1f; %s elapsed, %s left\n",
               generation, max_generations_, f.best->standardized_fitness, f.best->hits,
               f.standardized_total / f.count, run_best->standardized_fitness,
               statistics.run_stats[0].best_generation, f.nodes_total / f.count,
               clock_text(elapsed).c_str(), clock_text(left).c_str());
}

void progress_console::run_done(const run_statistics& statistics) {
  if (!on_) return;
  summary_ = std::tmpfile();
  // Without a temporary file the summary goes straight to standard error, and show_summary then
  // finds nothing to do.
  std::FILE* out = summary_ != nullptr ? summary_ : stderr;
  const individual* best = best_of_run(statistics);
  if (best != nullptr) {
    const stats_record& run = statistics.run_stats[0];
    std::fprintf(
        out, "\nbest of run: generation %d, standardized fitness %g, hits %d, nodes %d, depth %d\n",
        run.best_generation, best->standardized_fitness, best->hits, run.nodes_best,
        run.depth_best);
    print_individual(*statistics.layout, *best, out);
  }
  print_file_names(out);
}

void progress_console::show_summary() {
  if (summary_ == nullptr) return;
  // A stream that was just written must be repositioned before it is read.
  std::rewind(summary_);
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, summary_)) > 0;)
    std::fwrite(block, 1, n, stderr);
  std::fclose(summary_);
  // Clearing the pointer keeps the destructor from closing the file a second time.
  summary_ = nullptr;
}

}  // namespace vorlo
