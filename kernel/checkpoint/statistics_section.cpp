// The statistics section of a checkpoint (see statistics_section.h).
//
// Layout: "saved-individual-count: n", then per saved individual its refcount
// and the individual; then per run_stats record three lines: the sixteen
// counts, the three fitness figures in hex (and in decimal for people), and
// the generations, subpopulations and bestn positions.
#include "kernel/checkpoint/statistics_section.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "kernel/checkpoint/checkpoint_io.h"
#include "kernel/checkpoint/population_section.h"
#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/report/stats.h"
#include "kernel/services/output.h"

namespace vorlo {

namespace {

using saved_positions = vorlo::vector<saved_individual*>;

// Positions in the saved list, looked up by address (a bestn array may name
// any of thousands of saved individuals).
struct position_index {
  vorlo::vector<std::pair<const saved_individual*, int>> entries;

  explicit position_index(const saved_positions& saved) {
    for (std::size_t k = 0; k < saved.size(); ++k)
      entries.emplace_back(saved[k], static_cast<int>(k));
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return std::less<const saved_individual*>()(a.first, b.first);
    });
  }

  // The position of `s`, or -1 when it is not in the list.
  int of(const saved_individual* s) const {
    auto at = std::lower_bound(entries.begin(), entries.end(), s,
                               [](const auto& e, const saved_individual* p) {
                                 return std::less<const saved_individual*>()(e.first, p);
                               });
    return at != entries.end() && at->first == s ? at->second : -1;
  }
};

void write_record(std::FILE* file, const stats_record& r, const position_index& positions) {
  std::fprintf(file, "%lld  %d %d %lld %d %d  %d %d %lld %d %d  %d %d %lld %d %d\n",
               static_cast<long long>(r.count), r.nodes_max, r.nodes_min,
               static_cast<long long>(r.nodes_total), r.nodes_best, r.nodes_worst, r.depth_max,
               r.depth_min, static_cast<long long>(r.depth_total), r.depth_best, r.depth_worst,
               r.hits_max, r.hits_min, static_cast<long long>(r.hits_total), r.hits_best,
               r.hits_worst);
  write_hex_triple(file, r.fitness_best, r.fitness_worst, r.fitness_total);
  std::fprintf(file, " %f %f %f\n", r.fitness_best, r.fitness_worst, r.fitness_total);
  std::fprintf(file, "%d %d %d %d %d ", r.best_generation, r.worst_generation, r.best_subpop,
               r.worst_subpop, r.bestn_count);
  for (int j = 0; j < r.bestn_count; ++j) {
    int position = positions.of(r.bestn[j]);
    if (position < 0) signal_error(msg_warning, "bestn pointer is bad.");
    std::fprintf(file, " %d", position);
  }
  std::fputc('\n', file);
}

// `count` ints, each preceded by `separator` except the first.
void read_ints(checkpoint_reader& reader, int* const* fields, int count, const char* separator) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) expect_text(reader, separator);
    *fields[i] = read_int(reader);
  }
}

bool within(int value, int low, int high) { return low <= value && value <= high; }

// What every record of a run satisfies: the best and worst lie within the
// extremes, and were found in a generation up to the current one and in an
// existing subpopulation.
bool plausible(const stats_record& r, int generation, int subpop_count) {
  return r.count >= 1 && within(r.nodes_best, r.nodes_min, r.nodes_max) &&
         within(r.nodes_worst, r.nodes_min, r.nodes_max) &&
         within(r.depth_best, r.depth_min, r.depth_max) &&
         within(r.depth_worst, r.depth_min, r.depth_max) &&
         within(r.hits_best, r.hits_min, r.hits_max) &&
         within(r.hits_worst, r.hits_min, r.hits_max) && !(r.fitness_worst > r.fitness_best) &&
         within(r.best_generation, 0, generation) && within(r.worst_generation, 0, generation) &&
         within(r.best_subpop, 0, subpop_count - 1) &&
         within(r.worst_subpop, 0, subpop_count - 1) && r.bestn_count >= 1;
}

// Checkpoints of earlier versions kept the totals in 32 bits, in which those
// of a long run wrapped around. A sound total lies between count times the
// smallest and count times the greatest figure; one outside that range that
// whole turns of 2^32 bring into it is such a wrapped total, and is read as
// the total it stands for. Anything else is corruption.
std::int64_t unwrapped_total(const checkpoint_reader& reader, std::int64_t total,
                             std::int64_t count, int min, int max) {
  if (count < 1 || count > INT32_MAX) return total;
  const std::int64_t low = count * min;
  const std::int64_t high = count * max;
  if (total >= low && total <= high) return total;
  if (total < INT32_MIN || total > INT32_MAX) checkpoint_corrupted(reader);
  constexpr std::int64_t turn = std::int64_t{1} << 32;
  if (total < low) total += (low - total + turn - 1) / turn * turn;
  if (total > high) checkpoint_corrupted(reader);
  return total;
}

// One group of line 1: greatest, smallest, total, best and worst.
void read_figures(checkpoint_reader& reader, const stats_record& r, int& max, int& min,
                  std::int64_t& total, int& best, int& worst) {
  expect_text(reader, "  ");
  int* const extremes[] = {&max, &min};
  read_ints(reader, extremes, 2, " ");
  expect_char(reader, ' ');
  total = unwrapped_total(reader, read_int64(reader), r.count, min, max);
  expect_char(reader, ' ');
  int* const shapes[] = {&best, &worst};
  read_ints(reader, shapes, 2, " ");
}

void read_record(checkpoint_reader& reader, stats_record& r, const saved_positions& saved,
                 int generation, int subpop_count) {
  r.count = read_int64(reader);
  read_figures(reader, r, r.nodes_max, r.nodes_min, r.nodes_total, r.nodes_best, r.nodes_worst);
  read_figures(reader, r, r.depth_max, r.depth_min, r.depth_total, r.depth_best, r.depth_worst);
  read_figures(reader, r, r.hits_max, r.hits_min, r.hits_total, r.hits_best, r.hits_worst);
  expect_char(reader, '\n');

  read_hex_triple(reader, r.fitness_best, r.fitness_worst, r.fitness_total);
  for (double value : {r.fitness_best, r.fitness_worst, r.fitness_total}) {
    expect_char(reader, ' ');
    check_decimal(reader, read_decimal_text(reader), value);
  }
  expect_char(reader, '\n');

  int* const places[] = {&r.best_generation, &r.worst_generation, &r.best_subpop, &r.worst_subpop};
  read_ints(reader, places, 4, " ");
  expect_char(reader, ' ');
  r.bestn_count = read_count(reader, 2);
  expect_char(reader, ' ');
  if (!plausible(r, generation, subpop_count)) checkpoint_corrupted(reader);
  r.bestn = allocate_bestn(r.bestn_count);
  for (int j = 0; j < r.bestn_count; ++j) {
    expect_char(reader, ' ');
    int position = read_int(reader);
    if (position < 0 || position >= static_cast<int>(saved.size())) checkpoint_corrupted(reader);
    r.bestn[j] = saved[position];
  }
  expect_char(reader, '\n');
}

// Every saved individual's count must be the number of bestn entries that
// hold it: a count that is too low would free it while still in use.
void check_saved_counts(checkpoint_reader& reader, const stats_record* run_stats,
                        const saved_positions& saved, int record_count) {
  const position_index positions(saved);
  vorlo::vector<int> holders(saved.size(), 0);
  for (int i = 0; i < record_count; ++i) {
    for (int j = 0; j < run_stats[i].bestn_count; ++j)
      ++holders[positions.of(run_stats[i].bestn[j])];
  }
  for (std::size_t k = 0; k < saved.size(); ++k) {
    if (saved[k]->refcount != holders[k]) checkpoint_corrupted(reader);
  }
}

}  // namespace

void write_statistics_section(std::FILE* file, const program_layout& layout,
                              const run_statistics& statistics, int subpop_count,
                              const erc_indexes_by_block& constants) {
  std::fprintf(file, "saved-individual-count: %d\n", statistics.saved_list->refcount);
  saved_positions saved;
  for (saved_individual* s = statistics.saved_list->link; s != nullptr; s = s->link) {
    saved.push_back(s);
    std::fprintf(file, "%d ", s->refcount);
    write_individual(file, layout, *s->individual_copy, constants);
  }
  const position_index positions(saved);
  for (int i = 0; i <= subpop_count; ++i) write_record(file, statistics.run_stats[i], positions);
}

void read_statistics_section(checkpoint_reader& reader, run_statistics& statistics, int generation,
                             int subpop_count, tree_text_reader& source) {
  int n = read_keyed_int(reader, "saved-individual-count:");
  if (n < 0 || !room_for(reader, n, 7 + 9 * source.layout.tree_count)) checkpoint_corrupted(reader);
  saved_list_create(statistics, source.layout);
  saved_positions saved;
  for (int k = 0; k < n; ++k) {
    saved_individual* s = saved_list_append_new(statistics);
    saved.push_back(s);
    s->refcount = read_int(reader);
    expect_char(reader, ' ');
    read_individual(reader, *s->individual_copy, source);
  }
  int record_count = subpop_count + 1;
  statistics.run_stats = allocate_stats_records(record_count, 0);
  for (int i = 0; i < record_count; ++i) {
    read_record(reader, statistics.run_stats[i], saved, generation, subpop_count);
  }
  check_saved_counts(reader, statistics.run_stats, saved, record_count);
}

}  // namespace vorlo
