// The benchmark groups, registered by bench_main in this order (the
// checkpoint reading group replaces the kernel's function sets, so it runs
// last among the in-process groups).
#pragma once

namespace vorlo::bench {

void register_interpreter_benchmarks();
void register_breeding_benchmarks();
void register_record_benchmarks();
void register_run_benchmarks();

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

}  // namespace vorlo::bench
