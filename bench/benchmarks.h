// The benchmark groups, registered by bench_main in this order (the
// checkpoint reading group rebuilds the session run's function sets, so it
// runs last among the in-process groups).
#pragma once

#include <string>

namespace vorlo::bench {

void register_interpreter_benchmarks();
void register_breeding_benchmarks();
void register_record_benchmarks();
void register_run_benchmarks();
// Builds with MPI only (VORLO_HAVE_MPI): whole runs on MPI ranks.
void register_rank_benchmarks();

// Names of the benchmarks that the closing summary compares.
inline constexpr const char* koza_interpreted = "interpreter/koza_santa_fe";
inline constexpr const char* koza_native = "native/koza_santa_fe";
inline constexpr const char* random_programs_name = "interpreter/random_20_to_200_nodes";
inline constexpr const char* classic_run = "run/classic_santa_fe";
inline constexpr const char* classic_run_share = "run/classic_santa_fe_evaluation_share";
inline constexpr const char* classic_six_run = "run/classic_six_primitives";
inline constexpr const char* classic_six_run_share = "run/classic_six_primitives_evaluation_share";
inline constexpr const char* run_pop_small = "run/per_individual/pop_500";
inline constexpr const char* run_pop_large = "run/per_individual/pop_50000";

// The runs on ranks: each workload alone (0) and on each rank count.
struct ranks_workload {
  const char* name;
  int pop_size;
  int max_generations;
  int repetitions;
};
inline constexpr ranks_workload ranks_workloads[] = {{"classic", 500, 50, 5},
                                                     {"heavy", 20000, 10, 3}};
inline constexpr int rank_counts[] = {0, 2, 4, 9};
inline std::string ranks_benchmark_name(const ranks_workload& workload, int ranks) {
  return std::string("ranks/") + workload.name + "/" +
         (ranks == 0 ? std::string("alone") : "np" + std::to_string(ranks));
}
// The same workloads run alone on several evaluation threads
// ("eval.threads"; 0 is one per hardware thread), e.g. "threads/heavy/8",
// "threads/classic/all".
inline constexpr int threads_run_counts[] = {1, 2, 4, 8, 0};
inline std::string threads_benchmark_name(const ranks_workload& workload, int threads) {
  return std::string("threads/") + workload.name + "/" +
         (threads == 0 ? std::string("all") : std::to_string(threads));
}

}  // namespace vorlo::bench
