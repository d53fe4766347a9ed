// Three small applications for the program tests: their primitive tables and
// the calls that build them into a layout's function sets.
//
// - ant_app: the ant's typed table (action 0, boolean 1) with a lazy "if";
//   its primitives only record what they do in `trace`.
// - constant_app: integer arithmetic with an ephemeral random constant "k"
//   whose values 0..99 print as "#<value>".
// - calling_app: four trees that call each other through eval functions:
//   eager arguments (tree 1), lazy arguments (tree 2) and none (tree 3).
#pragma once

#include <string>

#include "kernel/programs/function_sets.h"

namespace vorlo::testing {

// What the primitives did, in order, separated by blanks.
extern std::string trace;
// The value the food sensors report, and of the terminal "n".
extern gp_value sensor_value;
extern gp_value n_value;
// Calls of the terminal "tick" (which yields the count so far).
extern int tick_count;

void reset_app_state();

// The ant's table in its order, progn4 last.
inline constexpr int ant_table_size = 14;
extern const function_def ant_table[ant_table_size];

// Each builds into `layout`.
void build_ant_app(program_layout& layout, bool with_progn4);
void build_constant_app(program_layout& layout);
void build_calling_app(program_layout& layout);
// The same, with "ifnz" and "tick" in the called trees' sets: ifnz is a lazy
// conditional on a nonzero value that declares its form and yields 0.
void build_calling_app_with_ifnz(program_layout& layout);

// Builds one set from a working copy of `entries` for one tree.
void build_single_set(program_layout& layout, const function_def* entries, int size,
                      int return_type, const char* name);

// Builds tree 0 "MAIN" (type 0) over a working copy of `caller` and tree 1
// "SUB" of type `called_type` over one of `called`.
void build_caller_and_called(program_layout& layout, const function_def* caller, int caller_size,
                             const function_def* called, int called_size, int called_type);

}  // namespace vorlo::testing
