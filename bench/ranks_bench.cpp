// Whole runs on the ranks of an MPI job against the run alone, timed as
// processes: the run alone through vorlo_timed, the runs on ranks through
// vorlo_mpi_timed (vorlo-mpi with the same stopwatch around every
// generation's evaluation, on rank 0). The classic
// Santa Fe run (pop 500, generations 0 to 50) and a heavy workload (the
// same at pop 20,000, generations 0 to 10), alone and under mpirun with 2,
// 4 and 9 ranks (1, 3 and 8 evaluation ranks). The iteration time is the
// process's wall time, start-up of the MPI job included; counter eval_s the
// evaluation time that rank 0 measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "bench/benchmarks.h"
#include "bench/process_run.h"

namespace vorlo::bench {
namespace {

// The run of `workload` on `ranks` ranks (0: the run alone), and the
// evaluation seconds that its rank 0 measured.
process_result run_on_ranks(const ranks_workload& workload, int ranks, double& evaluation_seconds) {
  const std::string seconds_file = scratch_folder() + "/rank_eval_seconds";
  const std::string examples = std::string(VORLO_SOURCE_DIR) + "/examples/ant";
  std::vector<std::string> words;
  if (ranks > 0) words = {VORLO_MPIRUN, "--oversubscribe", "-np", std::to_string(ranks)};
  words.insert(words.end(),
               {ranks > 0 ? VORLO_MPI_TIMED_BINARY : VORLO_TIMED_BINARY, "-q", "-f",
                examples + "/santafe.params", "-p", "app.trail=" + examples + "/santafe.trl", "-p",
                "pop_size=" + std::to_string(workload.pop_size), "-p",
                "max_generations=" + std::to_string(workload.max_generations)});
  std::remove(seconds_file.c_str());
  process_result result = run_in_new_folder(words, seconds_file);
  std::ifstream in(seconds_file);
  evaluation_seconds = 0.0;
  result.ok = result.ok && (in >> evaluation_seconds) && evaluation_seconds > 0.0;
  return result;
}

void bm_on_ranks(benchmark::State& state, const ranks_workload& workload, int ranks) {
  start_session();
  double evaluation = 0.0;
  for (auto _ : state) {
    const process_result r = run_on_ranks(workload, ranks, evaluation);
    if (!r.ok) {
      state.SkipWithError("the run failed, or its evaluation was not timed");
      return;
    }
    state.SetIterationTime(r.seconds);
  }
  state.counters["eval_s"] = evaluation;
}

}  // namespace

void register_rank_benchmarks() {
  // mpirun refuses to start as root without these.
  setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
  setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
  for (const ranks_workload& workload : ranks_workloads) {
    for (int ranks : rank_counts) {
      benchmark::RegisterBenchmark(ranks_benchmark_name(workload, ranks).c_str(), bm_on_ranks,
                                   workload, ranks)
          ->UseManualTime()
          ->Iterations(1)
          ->Repetitions(workload.repetitions)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace vorlo::bench
