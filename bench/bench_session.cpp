// Kernel set-up for the in-process benchmarks; see bench_session.h.
#include "bench/bench_session.h"

#include <stdio.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ant/ant.h"
#include "ant/world.h"
#include "kernel/app_hooks/app_hooks.h"
#include "kernel/evaluation/local_evaluation.h"
#include "kernel/population/initial.h"
#include "kernel/programs/tree.h"
#include "kernel/programs/tree_text.h"
#include "kernel/run/run.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"

namespace vorlo::bench {

// Needs only primitives that take part without a switch, since start_session turns on neither
// progn4 nor if-food-ahead.
const char* const koza_program =
    "(if food-ahead move (progn3 left (progn2 (if food-ahead move right) (progn2 right (progn2 "
    "left right))) (progn2 (if food-ahead move left) move)))";

namespace {

// Empty until start_session has run, which also makes it the mark of a session already started.
std::string folder;

// Runs at exit, so it takes the error_code form and reports a failure; an exception leaving an
// exit handler would terminate the process.
void remove_folder() {
  std::error_code failure;
  std::filesystem::remove_all(folder, failure);
  if (failure)
    std::fprintf(stderr, "can't remove %s: %s\n", folder.c_str(), failure.message().c_str());
}

// Asks for copies because callers pass c_str() of local strings that are gone once they return.
void set(const char* name, const char* value) {
  add_parameter(name, value, copy_name | copy_value);
}

}  // namespace

const std::string& scratch_folder() { return folder; }

run& session_run() {
  static run the_run;
  return the_run;
}

// Must come before the other functions here, which use the layout, storage and trail it sets up; a
// repeated call returns at once.
void start_session() {
  if (!folder.empty()) return;
  char pattern[] = "/tmp/vorlo_bench_XXXXXX";
  // mkdtemp writes the final name into its argument, hence a writable array.
  folder = mkdtemp(pattern);
  std::atexit(remove_folder);

  use_application(ant_application);
  run& session_run = bench::session_run();
  session_run.quiet = true;
  open_run(session_run, run_stage::services);
  const std::string base = folder + "/bench";
  const std::string trail = std::string(VORLO_SOURCE_DIR) + "/examples/ant/santafe.trl";
  set("output.basename", base.c_str());
  set("output.detail", "50");
  set("app.trail", trail.c_str());
  set("app.maxtime", "400");
  set("max_depth", "17");
  set("init.method", "half_and_half");
  set("init.depth", "2-6");
  set("init.random_attempts", "100");
  set("multiple.subpops", "1");
  set("output.bestn", "1");
  set("random_seed", "1");
  // The settings above must stand by now: ant_initialize stops with a fatal error when "app.trail"
  // is absent.
  open_run(session_run, run_stage::application);
}

// One context serves every caller, so a walk left in it lasts only until the next evaluation.
eval_context& session_context() {
  static eval_context* context = nullptr;
  if (context == nullptr) {
    context = mem_new<eval_context>(session_run().layout);
    application().open_context(*context);
  }
  return *context;
}

tree read_tree(const char* text) {
  const std::string padded = std::string(" ") + text;
  std::FILE* file = fmemopen(const_cast<char*>(padded.data()), padded.size(), "r");
  char buffer[checkpoint_token_length + 1];
  // Borrows the session's first space, so a tree still being built there would be lost.
  generation_space& space = session_run().storage.spaces[0];
  reset_space(space);
  read_tree_text(session_run().layout, space, nullptr, file, "benchmark tree", 0, buffer,
                 checkpoint_token_length);
  std::fclose(file);
  tree result;
  tree_from_space(space, result);
  return result;
}

// The size reaches create_initial_populations through "pop_size", which stays changed afterwards.
population* typical_population(int size) {
  const std::string text = std::to_string(size);
  set("pop_size", text.c_str());
  subpop_set* set_of_one = create_initial_populations(session_run().layout, session_run().storage);
  population* p = set_of_one->populations[0];
  // Detached first so that freeing the set leaves the population, which now belongs to the caller.
  set_of_one->populations[0] = nullptr;
  free_subpop_set(set_of_one);
  for (int i = 0; i < p->size; ++i) evaluate_individual(session_context(), &p->individuals[i]);
  return p;
}

}  // namespace vorlo::bench
