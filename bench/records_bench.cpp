// The statistics of one generation (stats_compute over a population of 500
// typical trees, with the copy of its best individual), and a checkpoint of
// that population written and read back.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_session.h"
#include "bench/benchmarks.h"
#include "kernel/checkpoint/checkpoint.h"
#include "kernel/programs/function_sets.h"
#include "kernel/report/stats.h"

namespace vorlo::bench {
namespace {

constexpr int population_size = 500;

// The population every benchmark here works on and its run statistics;
// reading a checkpoint replaces both with the ones read.
subpop_set* current_set = nullptr;
run_statistics current_statistics;

subpop_set* checkpointed_set() {
  subpop_set*& set = current_set;
  if (set == nullptr) {
    set = allocate_subpop_set(1);
    set->populations[0] = typical_population(population_size);
    // The run statistics of generation 0, as the reports leave them.
    run_statistics& statistics = current_statistics;
    stats_init_run(statistics, session_run().layout, 1);
    stats_record* generation = allocate_stats_records(2, 1);
    stats_compute(statistics, &generation[1], set->populations[0], 0, 0);
    stats_accumulate(&generation[0], &generation[1]);
    stats_accumulate(&statistics.run_stats[1], &generation[1]);
    stats_accumulate(&statistics.run_stats[0], &generation[0]);
    free_stats_records(generation, 2);
    saved_sweep(statistics);
  }
  return set;
}

std::string checkpoint_path() { return scratch_folder() + "/bench.ckp"; }

// The checkpoint of `set` as generation 0, with the current statistics.
void write_checkpoint(const subpop_set* set, const std::string& path) {
  const checkpoint_contents contents{0, session_run().layout, *set, current_statistics,
                                     session_run().storage.constants};
  checkpoint_write(contents, {}, path.c_str());
}

void bm_stats_compute(benchmark::State& state) {
  start_session();
  subpop_set* set = checkpointed_set();
  for (auto _ : state) {
    stats_record* record = allocate_stats_records(1, 1);
    stats_compute(current_statistics, record, set->populations[0], 0, 0);
    benchmark::DoNotOptimize(record->nodes_total);
    free_stats_records(record, 1);
    saved_sweep(current_statistics);
  }
}

void bm_checkpoint_write(benchmark::State& state) {
  start_session();
  subpop_set* set = checkpointed_set();
  const std::string path = checkpoint_path();
  for (auto _ : state) write_checkpoint(set, path);
}

// Reading replaces the function sets and the run statistics, as a restart
// builds them, and the population read becomes the current one.
void bm_checkpoint_read(benchmark::State& state) {
  start_session();
  const std::string path = checkpoint_path();
  subpop_set* set = checkpointed_set();
  write_checkpoint(set, path);
  for (auto _ : state) {
    free_subpop_set(current_set);
    stats_free_run(current_statistics, 1);
    free_function_sets(session_run().layout);
    checkpoint_read(path.c_str(), session_run().layout, &current_set, current_statistics,
                    session_run().storage);
  }
}

}  // namespace

void register_record_benchmarks() {
  benchmark::RegisterBenchmark("records/stats_compute_pop_500", bm_stats_compute)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("records/checkpoint_write_pop_500", bm_checkpoint_write)
      ->Unit(benchmark::kMillisecond);
  // Must stay the last in-process benchmark: see above.
  benchmark::RegisterBenchmark("records/checkpoint_read_pop_500", bm_checkpoint_read)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace vorlo::bench
