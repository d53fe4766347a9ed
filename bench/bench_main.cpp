// vorlo_bench: registers the benchmark groups in a fixed order, runs them
// (five repetitions each unless a benchmark says otherwise, medians
// reported), and ends with the figures the targets are stated in: the
// interpreter against the native Koza program, the random programs, the
// classic run (all primitives and the six classic ones) with its peak memory
// and the cost of everything but evaluation per individual and generation,
// and the cost per individual and peak memory at pop 50,000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/benchmarks.h"
#include "kernel/services/run_end.h"

namespace vorlo::bench {
namespace {

struct figure {
  double real_time = 0.0;  // in the benchmark's own unit
  benchmark::TimeUnit unit = benchmark::kNanosecond;
  std::map<std::string, double> counters;
};

double in_seconds(const figure& f) {
  switch (f.unit) {
    case benchmark::kNanosecond:
      return f.real_time * 1e-9;
    case benchmark::kMicrosecond:
      return f.real_time * 1e-6;
    case benchmark::kMillisecond:
      return f.real_time * 1e-3;
    case benchmark::kSecond:
      return f.real_time;
  }
  return f.real_time;
}

// The console report, keeping the median of each benchmark (or its only
// run, when it has one repetition) by function name.
class summary_reporter : public benchmark::ConsoleReporter {
 public:
  summary_reporter()
      : ConsoleReporter(isatty(1) ? OutputOptions(OO_Tabular | OO_Color) : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      figure& f = figures[run.run_name.function_name];
      f.real_time = run.GetAdjustedRealTime();
      f.unit = run.time_unit;
      for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const figure* find(const char* name) const {
    auto it = figures.find(name);
    return it == figures.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, figure> figures;
};

// Evaluation and wall time of each workload alone over the same on 2, 4
// and 9 ranks.
void print_rank_speed_ups(const summary_reporter& r) {
  for (const ranks_workload& workload : ranks_workloads) {
    const figure* alone = r.find(ranks_benchmark_name(workload, 0).c_str());
    if (alone == nullptr) continue;
    std::printf("  %s run alone: evaluation %.3f s, wall %.3f s; on ranks, speed-up of\n",
                workload.name, alone->counters.at("eval_s"), in_seconds(*alone));
    for (int ranks : rank_counts) {
      const figure* on_ranks = r.find(ranks_benchmark_name(workload, ranks).c_str());
      if (ranks == 0 || on_ranks == nullptr) continue;
      const double evaluation = alone->counters.at("eval_s") / on_ranks->counters.at("eval_s");
      std::printf("    np %d: evaluation %5.2fx, wall %5.2fx%s\n", ranks, evaluation,
                  in_seconds(*alone) / in_seconds(*on_ranks),
                  ranks == 9 && workload.pop_size > 500 ? "   (target: evaluation >= 5)" : "");
    }
  }
}

// Speed-ups over one evaluation thread, of the evaluation time and of the
// whole wall time, for each workload.
void print_thread_speed_ups(const summary_reporter& r) {
  for (const ranks_workload& workload : ranks_workloads) {
    const figure* one = r.find(threads_benchmark_name(workload, 1).c_str());
    if (one == nullptr) continue;
    std::printf("  %s run on threads, speed-up over 1 thread (evaluation / whole run):\n",
                workload.name);
    for (int threads : threads_run_counts) {
      const figure* f = r.find(threads_benchmark_name(workload, threads).c_str());
      if (f == nullptr) continue;
      const double evaluation = one->counters.at("eval_s") / f->counters.at("eval_s");
      const double wall = in_seconds(*one) / in_seconds(*f);
      const char* target = "";
      if (threads == 8 && workload.pop_size > 500) target = "   (target: evaluation >= 6)";
      if (threads == 0 && workload.pop_size == 500) target = "   (target: whole run >= 2.2)";
      std::printf("    %-3s threads: %5.2fx / %5.2fx   (%.3f s / %.3f s)%s\n",
                  threads == 0 ? "all" : std::to_string(threads).c_str(), evaluation, wall,
                  f->counters.at("eval_s"), in_seconds(*f), target);
    }
  }
}

void print_targets(const summary_reporter& r) {
  std::printf("\nTargets (medians of this run)\n");
  const figure* interpreted = r.find(koza_interpreted);
  const figure* native = r.find(koza_native);
  if (interpreted != nullptr && native != nullptr)
    std::printf("  interpreter / native on Koza's program:   %6.2fx   (target <= 2.5)\n",
                in_seconds(*interpreted) / in_seconds(*native));
  if (const figure* random = r.find(random_programs_name))
    std::printf(
        "  100 random programs: %.3f ms                 (target: half of the earlier build's)\n",
        in_seconds(*random) * 1e3);
  const char* runs[][2] = {{classic_run, classic_run_share},
                           {classic_six_run, classic_six_run_share}};
  const char* labels[] = {"classic run", "six classic primitives"};
  const double other_targets[] = {1.0, 1.5};
  for (int i = 0; i < 2; ++i) {
    if (const figure* run = r.find(runs[i][0]))
      std::printf(
          "  %s: wall %.3f s, max RSS %.1f MB (target RSS <= 8 MB; wall: half of the earlier "
          "build's)\n",
          labels[i], in_seconds(*run), run->counters.at("max_rss_MB"));
    if (const figure* share = r.find(runs[i][1]))
      std::printf(
          "  %s: evaluation %.1f%% of wall; the rest %.2f us per individual and generation (target "
          "<= %.1f)\n",
          labels[i], 100.0 * share->counters.at("eval_share"), share->counters.at("other_us"),
          other_targets[i]);
  }
  const figure* small = r.find(run_pop_small);
  const figure* large = r.find(run_pop_large);
  if (small != nullptr && large != nullptr)
    std::printf("  wall per individual, pop 50000 / pop 500: %6.2fx   (%.2f vs %.2f us)\n",
                in_seconds(*large) / in_seconds(*small), in_seconds(*large) * 1e6,
                in_seconds(*small) * 1e6);
  if (large != nullptr)
    std::printf("  pop 50000: max RSS %.1f MB                    (target <= 150 MB)\n",
                large->counters.at("max_rss_MB"));
  print_rank_speed_ups(r);
  print_thread_speed_ups(r);
}

}  // namespace
}  // namespace vorlo::bench

int main(int argc, char** argv) {
  using namespace vorlo::bench;
  register_interpreter_benchmarks();
  register_breeding_benchmarks();
  register_record_benchmarks();
  register_run_benchmarks();
#ifdef VORLO_HAVE_MPI
  register_rank_benchmarks();
#endif
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions.data(), aggregates.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  summary_reporter reporter;
  // A fatal error in the kernel ends the benchmarks as it ends a run.
  const int status = vorlo::within_run_boundary([&] {
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
  });
  if (status != 0) return status;
  print_targets(reporter);
  benchmark::Shutdown();
  return 0;
}
