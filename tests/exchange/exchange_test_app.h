// A small kernel application for the exchange tests: one function set with an
// ordinary function, a normal terminal and an ephemeral constant, shared by a
// chosen number of trees, and a fitness that depends on every tree so that an
// assembled individual's evaluation can be checked.
#pragma once

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"

namespace vorlo::exchange_test {

// Builds the function set for `trees` trees named "T0", "T1", ...
void build_test_function_sets(int trees);

// The built entries, valid while the function sets exist.
const function_def* add_function();  // "add", arity 2
const function_def* x_terminal();    // "x"
const function_def* k_constant();    // "k", an ERC terminal

// Sum over trees t of (t + 1) x (constant values + x terminals in tree t).
double test_fitness(const individual& ind);

// Number of evaluations so far.
int evaluation_count();

// Builds two trees and evaluates with test_fitness.
extern const application_hooks test_application;

}  // namespace vorlo::exchange_test
