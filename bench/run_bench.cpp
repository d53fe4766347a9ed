// Whole runs timed as processes: the classic Santa Fe run (the example
// parameter file: pop 500, generations 0 to 50) with its wall time and peak
// memory, with all its primitives and with only the six classic ones; the
// share of its wall time spent evaluating (through vorlo_timed) and the rest
// (breeding, statistics, reports, start-up) per individual and generation;
// the wall time per individual of the same run at pop_size 500 and 50,000;
// and the workloads of the rank benchmarks (the classic run, and the same
// at pop_size 20,000) with "eval.threads" 1, 2, 4, 8 and one per hardware
// thread, their wall and evaluation times. Each run gets a fresh folder of its own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "bench/benchmarks.h"
#include "bench/process_run.h"

namespace vorlo::bench {
namespace {

constexpr int classic_pop_size = 500;
constexpr int classic_generations = 51;  // generations 0 to 50

// The classic run restricted to if food-ahead, progn2, progn3, move, left
// and right.
const std::vector<std::string> six_classic_primitives = {
    "app.use_food-behind=0", "app.use_food-left=0", "app.use_food-right=0",
    "app.use_and=0",         "app.use_or=0",        "app.use_not=0"};

// The classic run's settings for a benchmark argument: 0 all primitives, 1
// the six classic ones.
const std::vector<std::string>& classic_settings(std::int64_t which) {
  static const std::vector<std::string> none;
  return which == 0 ? none : six_classic_primitives;
}

// Runs `binary` with the classic parameter file and `settings` (-p values)
// in a new folder, its standard output discarded.
process_result run_classic(const char* binary, const std::vector<std::string>& settings,
                           const std::string& eval_seconds_file = "") {
  const std::string params = std::string(VORLO_SOURCE_DIR) + "/examples/ant/santafe.params";
  const std::string trail =
      "app.trail=" + std::string(VORLO_SOURCE_DIR) + "/examples/ant/santafe.trl";
  std::vector<std::string> words{binary, "-f", params, "-p", trail};
  for (const std::string& s : settings) {
    words.push_back("-p");
    words.push_back(s);
  }
  return run_in_new_folder(words, eval_seconds_file);
}

void bm_classic_run(benchmark::State& state) {
  start_session();
  process_result last;
  for (auto _ : state) {
    last = run_classic(VORLO_BINARY, classic_settings(state.range(0)));
    if (!last.ok) {
      state.SkipWithError("the classic run failed");
      return;
    }
    state.SetIterationTime(last.seconds);
  }
  state.counters["max_rss_MB"] = last.max_rss_mb;
}

void bm_evaluation_share(benchmark::State& state) {
  start_session();
  const std::string seconds_file = scratch_folder() + "/eval_seconds";
  double share = 0.0;
  double other = 0.0;
  for (auto _ : state) {
    const process_result r =
        run_classic(VORLO_TIMED_BINARY, classic_settings(state.range(0)), seconds_file);
    double evaluation = 0.0;
    std::ifstream in(seconds_file);
    if (!r.ok || !(in >> evaluation)) {
      state.SkipWithError("the timed classic run failed");
      return;
    }
    // No time at all means the stopwatch was not linked in: the hook's
    // signature (and so its linker name in bench/CMakeLists.txt) changed.
    if (evaluation <= 0.0) {
      state.SkipWithError("vorlo_timed timed no evaluation");
      return;
    }
    share = evaluation / r.seconds;
    other = (r.seconds - evaluation) / (classic_pop_size * classic_generations);
    state.SetIterationTime(r.seconds);
  }
  state.counters["eval_share"] = share;
  // Everything but evaluation, in microseconds per individual and generation.
  state.counters["other_us"] = other * 1e6;
}

// Wall time per individual evaluated and bred: the run's time over
// pop_size * (max_generations + 1).
void bm_per_individual(benchmark::State& state) {
  start_session();
  const int pop_size = static_cast<int>(state.range(0));
  constexpr int generations = 50;
  process_result r;
  for (auto _ : state) {
    r = run_classic(VORLO_BINARY, {"pop_size=" + std::to_string(pop_size),
                                   "max_generations=" + std::to_string(generations)});
    if (!r.ok) {
      state.SkipWithError("the run failed");
      return;
    }
    state.SetIterationTime(r.seconds / (static_cast<double>(pop_size) * (generations + 1)));
  }
  state.counters["max_rss_MB"] = r.max_rss_mb;
}

// A run of `workload` on `threads` evaluation threads (0: one per hardware
// thread), through vorlo_timed: the wall time, and the evaluation time as
// the counter eval_s.
void bm_threads(benchmark::State& state, const ranks_workload& workload, int threads) {
  start_session();
  const std::string seconds_file = scratch_folder() + "/eval_seconds";
  const std::vector<std::string> settings{
      "eval.threads=" + std::to_string(threads), "pop_size=" + std::to_string(workload.pop_size),
      "max_generations=" + std::to_string(workload.max_generations)};
  double evaluation = 0.0;
  for (auto _ : state) {
    const process_result r = run_classic(VORLO_TIMED_BINARY, settings, seconds_file);
    std::ifstream in(seconds_file);
    if (!r.ok || !(in >> evaluation) || evaluation <= 0.0) {
      state.SkipWithError("the timed run failed");
      return;
    }
    state.SetIterationTime(r.seconds);
    state.counters["eval_s"] = evaluation;
  }
}

}  // namespace

void register_run_benchmarks() {
  benchmark::RegisterBenchmark(classic_run, bm_classic_run)
      ->Arg(0)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(classic_run_share, bm_evaluation_share)
      ->Arg(0)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(classic_six_run, bm_classic_run)
      ->Arg(1)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(classic_six_run_share, bm_evaluation_share)
      ->Arg(1)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(run_pop_small, bm_per_individual)
      ->Arg(500)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(run_pop_large, bm_per_individual)
      ->Arg(50000)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(1)
      ->Unit(benchmark::kMicrosecond);
  for (const ranks_workload& workload : ranks_workloads) {
    for (int threads : threads_run_counts) {
      benchmark::RegisterBenchmark(threads_benchmark_name(workload, threads).c_str(), bm_threads,
                                   workload, threads)
          ->UseManualTime()
          ->Iterations(1)
          ->Repetitions(workload.repetitions)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace vorlo::bench
