// The kernel as a run has it after start-up, for the in-process benchmarks:
// a quiet run with the parameters of the classic Santa Fe run brought up to
// its application (report files in a scratch folder, the ant's function set
// and trail, the generator seeded). Plus the populations the benchmarks work
// on.
#pragma once

#include <string>

#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"
#include "kernel/run/run.h"

namespace vorlo::bench {

// Brings the kernel up once; later calls do nothing.
void start_session();

// The session's run: its layout, generation spaces and constants.
run& session_run();

// An evaluation context of the session, opened by the ant as the kernel's
// contexts are, in which the benchmarks evaluate.
eval_context& session_context();

// The scratch folder of this benchmark process (removed at exit).
const std::string& scratch_folder();

// Tree 0 read from its text form, e.g. "(if food-ahead move left)".
tree read_tree(const char* text);

// A population of `size` individuals made as the initial generation of a
// run makes them (half_and_half, depths 2 to 6, no duplicates), each
// evaluated on the trail so that selection sees real fitness.
population* typical_population(int size);

// The Koza program of the classic run.
extern const char* const koza_program;

}  // namespace vorlo::bench
