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
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_session.h"
#include "bench/benchmarks.h"

namespace vorlo::bench {
namespace {

struct timed_run {
  double seconds = 0.0;
  double evaluation_seconds = 0.0;
  bool ok = false;
};

int run_number = 0;

// The run of `workload` on `ranks` ranks (0: the run alone) in a new
// folder below the scratch folder, standard input and output on /dev/null.
timed_run run_on_ranks(const ranks_workload& workload, int ranks) {
  const std::string folder = scratch_folder() + "/ranks" + std::to_string(++run_number);
  const std::string seconds_file = folder + "/eval_seconds";
  const std::string examples = std::string(VORLO_SOURCE_DIR) + "/examples/ant";
  std::vector<std::string> words;
  if (ranks > 0) words = {VORLO_MPIRUN, "--oversubscribe", "-np", std::to_string(ranks)};
  words.insert(words.end(),
               {ranks > 0 ? VORLO_MPI_TIMED_BINARY : VORLO_TIMED_BINARY, "-q", "-f",
                examples + "/santafe.params", "-p", "app.trail=" + examples + "/santafe.trl", "-p",
                "pop_size=" + std::to_string(workload.pop_size), "-p",
                "max_generations=" + std::to_string(workload.max_generations)});
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) return {};

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_in = open("/dev/null", O_RDONLY);
    const int null_out = open("/dev/null", O_WRONLY);
    if (null_in < 0 || null_out < 0 || dup2(null_in, 0) < 0 || dup2(null_out, 1) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    setenv("VORLO_EVAL_SECONDS", seconds_file.c_str(), 1);
    setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return {};
  timed_run result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ifstream in(seconds_file);
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (in >> result.evaluation_seconds) &&
              result.evaluation_seconds > 0.0;
  std::filesystem::remove_all(folder, failure);
  return result;
}

void bm_on_ranks(benchmark::State& state, const ranks_workload& workload, int ranks) {
  start_session();
  double evaluation = 0.0;
  for (auto _ : state) {
    const timed_run r = run_on_ranks(workload, ranks);
    if (!r.ok) {
      state.SkipWithError("the run failed, or its evaluation was not timed");
      return;
    }
    evaluation = r.evaluation_seconds;
    state.SetIterationTime(r.seconds);
  }
  state.counters["eval_s"] = evaluation;
}

}  // namespace

void register_rank_benchmarks() {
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
