// The interpreter on the Koza program and on a fixed set of random ant
// programs, and the Koza program written out by hand in C++ over the same
// world and rules: the native baseline the interpreter is held to. Every
// figure is one whole evaluation (the trail reset and passes of the program
// until the time is used up or all food is eaten).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ant/world.h"
#include "bench/bench_session.h"
#include "bench/benchmarks.h"
#include "kernel/app_hooks/app_hooks.h"
#include "kernel/evaluation/local_evaluation.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/generate.h"
#include "kernel/programs/tree.h"
#include "kernel/services/random.h"

namespace vorlo::bench {
namespace {

// Both the interpreted and the native program walk in the session's context.
eval_context& native_context() { return session_context(); }

// The ant's rules, written directly against the world, each in the form
// fastest for this program (the direction by a switch: Koza's ant turns in a
// regular pattern).
namespace native {

// The walk the native program takes, a context's walk like the
// interpreter's; found once per evaluation.
ant_walk* current_walk = nullptr;
inline ant_walk& walk() { return *current_walk; }

// The ant's column and row, kept apart from the walk's cell index.
int ant_x = 0;
int ant_y = 0;

inline unsigned char& cell_at(int x, int y) { return walk().grid[y * world.width + x]; }

inline bool out_of_time() { return walk().time >= world.max_time; }

inline void step(int d, int& x, int& y) {
  switch (d & 3) {
    case heading_east:
      x = x + 1 == world.width ? 0 : x + 1;
      break;
    case heading_north:
      y = y == 0 ? world.height - 1 : y - 1;
      break;
    case heading_west:
      x = x == 0 ? world.width - 1 : x - 1;
      break;
    default:
      y = y + 1 == world.height ? 0 : y + 1;
      break;
  }
}

inline bool food_ahead() {
  if (out_of_time()) return false;
  int x = ant_x;
  int y = ant_y;
  step(walk().heading, x, y);
  return cell_at(x, y) == cell_food;
}

inline void move() {
  if (out_of_time()) return;
  ant_walk& w = walk();
  ++w.time;
  cell_at(ant_x, ant_y) = cell_visited;
  step(w.heading, ant_x, ant_y);
  unsigned char& cell = cell_at(ant_x, ant_y);
  if (cell == cell_food) ++w.eaten;
  cell = static_cast<unsigned char>(cell_ant_east + w.heading);
}

inline void turn(int by) {
  if (out_of_time()) return;
  ant_walk& w = walk();
  ++w.time;
  w.heading = (w.heading + by) & 3;
}

inline void left() { turn(1); }
inline void right() { turn(3); }

// (if food-ahead then otherwise), with the time rule of `if`.
template <class Then, class Otherwise>
inline void if_food_ahead(Then then, Otherwise otherwise) {
  if (out_of_time()) return;
  if (food_ahead())
    then();
  else
    otherwise();
}

// (if food-ahead move (progn3 left (progn2 (if food-ahead move right)
//   (progn2 right (progn2 left right))) (progn2 (if food-ahead move left) move)))
void koza_pass() {
  if_food_ahead(move, [] {
    left();
    if_food_ahead(move, right);
    right();
    left();
    right();
    if_food_ahead(move, left);
    move();
  });
}

void evaluate_koza() {
  current_walk = &walk_of(native_context());
  ant_walk& w = walk();
  std::memcpy(w.grid, world.trail, grid_size());
  ant_x = ant_y = 0;
  w.heading = heading_east;
  w.eaten = w.time = 0;
  while (w.time < world.max_time && w.eaten < world.food_total) {
    const int before = w.time;
    koza_pass();
    if (w.time == before) break;
  }
}

}  // namespace native

struct outcome {
  int time;
  int eaten;
};

outcome world_outcome() {
  const ant_walk& w = walk_of(native_context());
  return {w.time, w.eaten};
}

void evaluate(individual& ind) { evaluate_individual(native_context(), &ind); }

population* koza_individual() {
  static population* p = nullptr;
  if (p == nullptr) {
    p = allocate_population(session_run().layout, 1);
    p->individuals[0].trees[0] = read_tree(koza_program);
  }
  return p;
}

// 100 programs of 20 to 200 nodes, grown or full as the initial generation
// draws them, from a fixed seed.
population* random_programs() {
  static population* p = nullptr;
  if (p != nullptr) return p;
  constexpr int count = 100;
  p = allocate_population(session_run().layout, count);
  random_state& r = run_random;
  seed_random(r, 12345);
  for (int i = 0; i < count;) {
    const int depth = 3 + random_int(r, 6);
    reset_space(session_run().storage.spaces[0]);
    const function_set& set = session_run().layout.sets[0];
    const int failed = random_double(r) < 0.5
                           ? generate_full(session_run().storage.spaces[0],
                                           session_run().storage.constants, depth, set, 0)
                           : generate_grow(session_run().storage.spaces[0],
                                           session_run().storage.constants, depth, set, 0);
    if (failed != 0) continue;
    tree t;
    tree_from_space(session_run().storage.spaces[0], t);
    if (t.node_count < 20 || t.node_count > 200) {
      free_tree(t);
      continue;
    }
    p->individuals[i++].trees[0] = t;
  }
  return p;
}

void bm_koza_interpreted(benchmark::State& state) {
  start_session();
  individual& ind = koza_individual()->individuals[0];
  for (auto _ : state) evaluate(ind);
  state.counters["eaten"] = world_outcome().eaten;
  state.counters["steps"] = world_outcome().time;
}

void bm_koza_native(benchmark::State& state) {
  start_session();
  evaluate(koza_individual()->individuals[0]);
  const outcome interpreted = world_outcome();
  native::evaluate_koza();
  const outcome native_run = world_outcome();
  if (interpreted.time != native_run.time || interpreted.eaten != native_run.eaten) {
    state.SkipWithError("the native program does not take the interpreted program's path");
    return;
  }
  for (auto _ : state) {
    native::evaluate_koza();
    benchmark::ClobberMemory();
  }
  state.counters["eaten"] = world_outcome().eaten;
  state.counters["steps"] = world_outcome().time;
}

void random_interpreted(benchmark::State& state) {
  start_session();
  population* p = random_programs();
  long long steps = 0;
  long long nodes = 0;
  for (int i = 0; i < p->size; ++i) nodes += p->individuals[i].trees[0].node_count;
  for (auto _ : state) {
    for (int i = 0; i < p->size; ++i) {
      evaluate(p->individuals[i]);
      steps += world_outcome().time;
    }
  }
  state.SetItemsProcessed(state.iterations() * p->size);
  state.counters["programs"] = p->size;
  state.counters["mean_nodes"] = static_cast<double>(nodes) / p->size;
  state.counters["steps_per_eval"] =
      static_cast<double>(steps) / (static_cast<double>(state.iterations()) * p->size);
  // Time per evaluation rather than per set of programs.
  state.counters["ns_per_eval"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * p->size * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

void register_interpreter_benchmarks() {
  benchmark::RegisterBenchmark(koza_interpreted, bm_koza_interpreted)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(koza_native, bm_koza_native)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(random_programs_name, random_interpreted)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace vorlo::bench
