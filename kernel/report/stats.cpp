// Statistics records and saved individuals: the per-generation summary of a
// population, its folding into the run's records, and the reference-counted
// copies of the best individuals that both kinds of record share.
#include "kernel/report/stats.h"

#include "kernel/base/memory.h"
#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/tree.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"

namespace vorlo {

namespace {

double fitness_of(const saved_individual* saved) {
  return saved->individual_copy->adjusted_fitness;
}

void release_saved(const program_layout& layout, saved_individual* saved) {
  release_trees(layout, *saved->individual_copy);
  mem_free(saved->individual_copy->trees);
  mem_delete(saved->individual_copy);
  mem_delete(saved);
}

void add_references(const stats_record& record, int delta) {
  for (int k = 0; k < record.bestn_count; ++k) {
    if (record.bestn[k] != nullptr) record.bestn[k]->refcount += delta;
  }
}

// One individual as a record of its own, without a best-of list.
stats_record single_record(const program_layout& layout, const individual& ind, int generation,
                           int subpop) {
  const int nodes = individual_size(layout, ind);
  const int depth = individual_depth(layout, ind);
  stats_record r{};
  r.count = 1;
  r.nodes_max = r.nodes_min = r.nodes_best = r.nodes_worst = nodes;
  r.depth_max = r.depth_min = r.depth_best = r.depth_worst = depth;
  r.hits_max = r.hits_min = r.hits_best = r.hits_worst = ind.hits;
  r.nodes_total = nodes;
  r.depth_total = depth;
  r.hits_total = ind.hits;
  r.fitness_best = r.fitness_worst = r.fitness_total = ind.adjusted_fitness;
  r.best_generation = r.worst_generation = generation;
  r.best_subpop = r.worst_subpop = subpop;
  return r;
}

void widen_range(int& max, int& min, int high, int low) {
  if (high > max) max = high;
  if (low < min) min = low;
}

// Folds the figures of `s` into `d`: counts and totals, ranges, and the best
// and worst fields where `s` is strictly better or worse, so among equals the
// earlier stays. Returns nonzero when the best was replaced. Inlined so that
// folding in one individual's record (every individual of every generation)
// touches only the fields that record sets, and builds no copy of it.
[[gnu::always_inline]] inline int fold_figures(stats_record& d, const stats_record& s) {
  d.count += s.count;
  d.nodes_total += s.nodes_total;
  d.depth_total += s.depth_total;
  d.hits_total += s.hits_total;
  d.fitness_total += s.fitness_total;
  widen_range(d.nodes_max, d.nodes_min, s.nodes_max, s.nodes_min);
  widen_range(d.depth_max, d.depth_min, s.depth_max, s.depth_min);
  widen_range(d.hits_max, d.hits_min, s.hits_max, s.hits_min);
  int new_best = 0;
  if (s.fitness_best > d.fitness_best) {
    d.fitness_best = s.fitness_best;
    d.nodes_best = s.nodes_best;
    d.depth_best = s.depth_best;
    d.hits_best = s.hits_best;
    d.best_generation = s.best_generation;
    d.best_subpop = s.best_subpop;
    new_best = 1;
  }
  if (s.fitness_worst < d.fitness_worst) {
    d.fitness_worst = s.fitness_worst;
    d.nodes_worst = s.nodes_worst;
    d.depth_worst = s.depth_worst;
    d.hits_worst = s.hits_worst;
    d.worst_generation = s.worst_generation;
    d.worst_subpop = s.worst_subpop;
  }
  return new_best;
}

// Inserts individual j into the ranking `top` (indices, best first, `filled`
// of at most n used, room for n + 1). Equal fitness goes ahead, so among
// equals the later individual ranks first.
void rank_individual(const population& pop, int* top, int& filled, int n, int j) {
  const double f = pop.individuals[j].adjusted_fitness;
  int k = filled;
  while (k > 0 && f >= pop.individuals[top[k - 1]].adjusted_fitness) {
    top[k] = top[k - 1];
    --k;
  }
  if (k < n) top[k] = j;
  if (filled < n) ++filled;
}

saved_individual* save_copy(run_statistics& statistics, const individual& source) {
  saved_individual* saved = saved_list_append_new(statistics);
  duplicate_individual(*statistics.layout, *saved->individual_copy, source);
  reference_constants(*statistics.layout, *saved->individual_copy, +1);
  saved->refcount = 1;
  return saved;
}

// The next entry of a best-of list, or none when the list is exhausted.
saved_individual* list_entry(const stats_record& r, int position) {
  return position < r.bestn_count ? r.bestn[position] : nullptr;
}

// Merges the source's best-of list into the destination's (destination
// first on equal fitness). Returns nonzero when the merged head came from
// the source.
int merge_best_lists(stats_record& d, const stats_record& s) {
  saved_individual** merged = allocate_bestn(d.bestn_count);
  int a = 0;
  int b = 0;
  int head_from_source = 0;
  for (int j = 0; j < d.bestn_count; ++j) {
    saved_individual* from_source = list_entry(s, a);
    saved_individual* from_destination = list_entry(d, b);
    bool take_source =
        from_source != nullptr &&
        (from_destination == nullptr || fitness_of(from_destination) < fitness_of(from_source));
    if (take_source) {
      merged[j] = from_source;
      ++a;
      if (j == 0) head_from_source = 1;
    } else {
      merged[j] = from_destination;
      ++b;
    }
  }
  add_references(d, -1);
  mem_free(d.bestn);
  d.bestn = merged;
  return head_from_source;
}

}  // namespace

stats_record* allocate_stats_records(int record_count, int bestn_count) {
  auto* records = static_cast<stats_record*>(mem_alloc(sizeof(stats_record) * record_count));
  for (int i = 0; i < record_count; ++i) {
    records[i] = stats_record{};
    records[i].count = -1;
    records[i].bestn_count = bestn_count;
    records[i].bestn = nullptr;
  }
  return records;
}

void free_stats_records(stats_record* records, int record_count) {
  if (records == nullptr) return;
  for (int i = 0; i < record_count; ++i) {
    if (records[i].bestn == nullptr) continue;
    add_references(records[i], -1);
    mem_free(records[i].bestn);
  }
  mem_free(records);
}

saved_individual** allocate_bestn(int count) {
  auto* bestn = static_cast<saved_individual**>(mem_alloc(sizeof(saved_individual*) * count));
  for (int k = 0; k < count; ++k) bestn[k] = nullptr;
  return bestn;
}

void saved_list_create(run_statistics& statistics, const program_layout& layout) {
  statistics.layout = &layout;
  statistics.saved_list = mem_new<saved_individual>(saved_individual{nullptr, 0, nullptr});
  statistics.saved_tail = statistics.saved_list;
}

saved_individual* saved_list_append_new(run_statistics& statistics) {
  individual* copy = mem_new<individual>();
  const int tree_count = statistics.layout->tree_count;
  copy->trees = static_cast<tree*>(mem_alloc(sizeof(tree) * tree_count));
  for (int t = 0; t < tree_count; ++t) copy->trees[t] = tree{};
  auto* saved = mem_new<saved_individual>(saved_individual{copy, 0, nullptr});
  statistics.saved_tail->link = saved;
  statistics.saved_tail = saved;
  ++statistics.saved_list->refcount;
  return saved;
}

void stats_init_run(run_statistics& statistics, const program_layout& layout, int subpop_count) {
  const char* text = get_parameter("output.bestn");
  int bestn = text == nullptr ? 1 : text_to_int(text);
  if (bestn < 1) {
    signal_error(msg_warning, "\"output.bestn\" must be at least 1.  defaulting to 1.");
    bestn = 1;
  }
  statistics.run_stats = allocate_stats_records(subpop_count + 1, bestn);
  saved_list_create(statistics, layout);
}

void stats_compute(run_statistics& statistics, stats_record* record, const population* pop,
                   int generation, int subpop) {
  const int n = record->bestn_count;
  *record = single_record(*pop->layout, pop->individuals[0], generation, subpop);
  record->bestn_count = n;
  record->bestn = allocate_bestn(n);
  int* top = static_cast<int*>(mem_alloc(sizeof(int) * (n + 1)));
  top[0] = 0;
  int filled = 1;
  for (int j = 1; j < pop->size; ++j) {
    fold_figures(*record, single_record(*pop->layout, pop->individuals[j], generation, subpop));
    rank_individual(*pop, top, filled, n, j);
  }
  for (int k = 0; k < filled; ++k)
    record->bestn[k] = save_copy(statistics, pop->individuals[top[k]]);
  mem_free(top);
}

int stats_accumulate(stats_record* destination, const stats_record* source) {
  stats_record& d = *destination;
  const stats_record& s = *source;
  int new_best = 0;
  if (d.count == -1) {
    d = s;
    d.bestn = allocate_bestn(s.bestn_count);
    for (int k = 0; k < s.bestn_count; ++k) d.bestn[k] = s.bestn[k];
    new_best = 1;
  } else {
    new_best = fold_figures(d, s);
    if (merge_best_lists(d, s)) new_best = 1;
  }
  add_references(d, +1);
  return new_best;
}

void saved_sweep(run_statistics& statistics) {
  saved_individual* previous = statistics.saved_list;
  while (previous->link != nullptr) {
    saved_individual* saved = previous->link;
    if (saved->refcount != 0) {
      previous = saved;
      continue;
    }
    previous->link = saved->link;
    if (statistics.saved_tail == saved) statistics.saved_tail = previous;
    release_saved(*statistics.layout, saved);
    --statistics.saved_list->refcount;
  }
}

void stats_free_run(run_statistics& statistics, int subpop_count) {
  free_stats_records(statistics.run_stats, subpop_count + 1);
  statistics.run_stats = nullptr;
  saved_sweep(statistics);
  mem_delete(statistics.saved_list);
  statistics.saved_list = nullptr;
  statistics.saved_tail = nullptr;
  statistics.layout = nullptr;
}

void discard_run_statistics(run_statistics& statistics, int subpop_count) {
  free_stats_records(statistics.run_stats, subpop_count + 1);
  statistics.run_stats = nullptr;
  if (statistics.saved_list == nullptr) return;
  for (saved_individual* s = statistics.saved_list->link; s != nullptr; s = s->link)
    s->refcount = 0;
  stats_free_run(statistics, 0);
}

}  // namespace vorlo
