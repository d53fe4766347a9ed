// Random tree generation and the crossover and mutation operators on a
// population of typical trees (a freshly created and evaluated initial
// generation of 500). The operators run exactly as breeding runs them,
// selection included; the children are released as a new population would
// be, and that release is part of the figure.
#include <benchmark/benchmark.h>

#include "bench/bench_session.h"
#include "bench/benchmarks.h"
#include "kernel/breeding/breeding.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/generate.h"
#include "kernel/programs/tree.h"
#include "kernel/programs/walkers.h"
#include "kernel/selection/selection.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"

namespace vorlo::bench {
namespace {

constexpr int population_size = 500;

population* parents() {
  static population* p = nullptr;
  if (p == nullptr) p = typical_population(population_size);
  return p;
}

// The session run's layout, which its populations follow.
const program_layout& session_layout() { return *parents()->layout; }

// One tree as the initial generation draws it: a depth from 2 to 6, then
// full or grow with equal chance.
void bm_generate(benchmark::State& state) {
  start_session();
  const program_layout& layout = session_layout();
  const tree_spec& info = layout.trees[0];
  const function_set& set = layout.sets[info.function_set];
  long long nodes = 0;
  for (auto _ : state) {
    const int depth = 2 + random_int(run_random, 5);
    reset_space(session_run().storage.spaces[0]);
    if (random_double(run_random) < 0.5)
      generate_full(session_run().storage.spaces[0], session_run().storage.constants, depth, set,
                    info.return_type);
    else
      generate_grow(session_run().storage.spaces[0], session_run().storage.constants, depth, set,
                    info.return_type);
    tree t;
    tree_from_space(session_run().storage.spaces[0], t);
    nodes += t.node_count;
    free_tree(t);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["mean_nodes"] =
      static_cast<double>(nodes) / static_cast<double>(state.iterations());
}

// The walks the operators and the statistics make over whole trees, per
// node walked.
template <class Walk>
void walk_population(benchmark::State& state, Walk walk) {
  start_session();
  population* p = parents();
  long long nodes = 0;
  for (int i = 0; i < p->size; ++i) nodes += p->individuals[i].trees[0].node_count;
  for (auto _ : state)
    for (int i = 0; i < p->size; ++i)
      benchmark::DoNotOptimize(walk(p->individuals[i].trees[0].cells));
  state.SetItemsProcessed(state.iterations() * nodes);
}

void bm_count_nodes(benchmark::State& state) { walk_population(state, count_nodes); }
void bm_tree_depth(benchmark::State& state) { walk_population(state, tree_depth); }

// Children of one operator, `population_size` at a time, into a new
// population that is released when full.
void run_operator(benchmark::State& state, const char* operator_text) {
  start_session();
  population* old_pop = parents();
  add_parameter("bench.breed_phases", "1", copy_name | copy_value);
  add_parameter("bench.breed[1].operator", operator_text, copy_name | copy_value);
  add_parameter("bench.breed[1].rate", "1.0", copy_name | copy_value);
  const program_layout& layout = session_layout();
  breed_table* table = build_breed_table("bench.", layout);
  breed_phase& phase = table->phases[0];
  selection_state selection;
  phase.start(old_pop, phase.context, selection);
  population* children = allocate_population(layout, population_size);
  long long made = 0;
  for (auto _ : state) {
    const int before = children->next;
    phase.operate(old_pop, children, phase.context, session_run().storage);
    made += children->next - before;
    if (children->next == children->size) {
      free_population(children);
      children = allocate_population(layout, population_size);
    }
  }
  free_population(children);
  phase.end(phase.context);
  free_breed_table(table);
  state.SetItemsProcessed(made);
  state.counters["ns_per_child"] = benchmark::Counter(
      static_cast<double>(made) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void bm_crossover(benchmark::State& state) { run_operator(state, "crossover, select=fitness"); }

void bm_mutation(benchmark::State& state) { run_operator(state, "mutation, select=fitness"); }

}  // namespace

void register_breeding_benchmarks() {
  benchmark::RegisterBenchmark("breeding/generate_tree_depth_2_to_6", bm_generate);
  benchmark::RegisterBenchmark("walkers/count_nodes_pop_500", bm_count_nodes)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("walkers/tree_depth_pop_500", bm_tree_depth)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("breeding/crossover_pop_500", bm_crossover);
  benchmark::RegisterBenchmark("breeding/mutation_pop_500", bm_mutation);
}

}  // namespace vorlo::bench
