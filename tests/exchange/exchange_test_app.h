// A small kernel application for the exchange tests: one function set with an
// ordinary function, a normal terminal and an ephemeral constant, shared by
// the trees "T0", "T1" and "T2", and a fitness that depends on every tree so
// that an assembled individual's evaluation can be checked.
#pragma once

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"

namespace vorlo::exchange_test {

inline constexpr int test_tree_count = 3;

// Builds its layout and evaluates with test_fitness; use_application and
// build_layout make it the run's.
extern const application_hooks test_application;

// The built entries of `layout`, valid while its function sets exist.
const function_def* add_function(const program_layout& layout);  // "add", arity 2
const function_def* k_constant(const program_layout& layout);    // "k", an ERC terminal

// Sum over the trees t of `layout` of (t + 1) x (constant values + x
// terminals in tree t).
double test_fitness(const program_layout& layout, const individual& ind);

// Number of evaluations so far.
int evaluation_count();

}  // namespace vorlo::exchange_test
