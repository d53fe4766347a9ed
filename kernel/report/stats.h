// Statistics of a generation and of the whole run, and the saved copies of
// the best individuals that those statistics refer to.
//
// A stats_record summarises a set of individuals; run_stats holds the run's
// records (element 0 for all subpopulations, element i + 1 for subpopulation
// i). The best individuals are kept as saved_individual copies on one saved
// list and shared by reference counting between the bestn arrays of the
// records; a copy whose refcount has dropped to 0 is released by the next
// saved_sweep. The records are plain so that checkpoints can write them field
// by field and rebuild them with the helpers below.
#pragma once

#include <cstdint>

namespace vorlo {

struct individual;
struct population;
struct program_layout;

struct saved_individual {
  individual* individual_copy;  // owned; its trees are owned copies
  int refcount;                 // number of bestn arrays that refer to it
  saved_individual* link;       // next on the saved list
};

// The count and the three totals of a run record sum over every generation
// so far, so they are 64-bit: a long run of large trees passes 2^31 nodes.
struct stats_record {
  std::int64_t count;  // -1: empty, has not received anything yet
  int nodes_max, nodes_min;
  std::int64_t nodes_total;
  int nodes_best, nodes_worst;
  int depth_max, depth_min;
  std::int64_t depth_total;
  int depth_best, depth_worst;
  int hits_max, hits_min;
  std::int64_t hits_total;
  int hits_best, hits_worst;
  double fitness_best;   // greatest adjusted_fitness
  double fitness_worst;  // smallest adjusted_fitness
  double fitness_total;
  int best_generation, worst_generation;
  int best_subpop, worst_subpop;  // numbered from 0
  int bestn_count;
  saved_individual** bestn;  // owned array of bestn_count references, best first
};

// The statistics one run keeps, owned by the run.
struct run_statistics {
  // The run's records: subpopulation count + 1 of them, or none before the
  // run statistics exist.
  stats_record* run_stats = nullptr;
  // The saved list: a header that holds no individual and whose refcount is
  // the number of saved individuals, then the saved individuals in order of
  // creation. saved_tail is the last element (the header when the list is
  // empty). Both are none while no list exists.
  saved_individual* saved_list = nullptr;
  saved_individual* saved_tail = nullptr;
  // The layout the saved copies' trees follow (the run's), given with the
  // saved list.
  const program_layout* layout = nullptr;
};

// Creates run_stats and the empty saved list for a fresh run of `layout`;
// reads "output.bestn".
void stats_init_run(run_statistics& statistics, const program_layout& layout, int subpop_count);

// Fills the empty record R (bestn_count set) from population P of generation
// `generation` and subpopulation `subpop` (from 0); makes saved copies of the
// best individuals on the saved list of `statistics`.
void stats_compute(run_statistics& statistics, stats_record* record, const population* pop,
                   int generation, int subpop);

// Folds `source` into `destination`; nonzero when the source brought a new
// best.
int stats_accumulate(stats_record* destination, const stats_record* source);

// Releases every saved individual whose refcount is 0.
void saved_sweep(run_statistics& statistics);

// Releases run_stats and every saved individual, then the saved list itself.
void stats_free_run(run_statistics& statistics, int subpop_count);

// Releases whatever run statistics exist, also those a fatal error left
// part-made (a checkpoint's statistics cut short, whose reference counts
// need not balance): every saved individual goes.
void discard_run_statistics(run_statistics& statistics, int subpop_count);

// Helpers shared with the checkpoint reader and writer.

// `record_count` empty records (count -1, bestn none) with the given
// bestn_count.
stats_record* allocate_stats_records(int record_count, int bestn_count);

// Drops one reference from every bestn entry of each record, releases the
// bestn arrays and the records.
void free_stats_records(stats_record* records, int record_count);

// An array of `count` bestn references, all none.
saved_individual** allocate_bestn(int count);

// Creates the empty saved list of copies of individuals of `layout`: header
// with count 0, tail at the header.
void saved_list_create(run_statistics& statistics, const program_layout& layout);

// Appends a new saved individual with refcount 0 and a fresh individual copy
// whose trees (the layout's tree_count) are still empty (no cells, counts
// -1); adds one to the list's count. The caller fills the copy.
saved_individual* saved_list_append_new(run_statistics& statistics);

}  // namespace vorlo
