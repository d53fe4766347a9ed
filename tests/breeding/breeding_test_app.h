// The function sets of the breeding tests. Function set 0 is typed
// like the ant's: type 0 ("action") has seq (eager, 2 actions), if (lazy: a
// condition and 2 actions), the terminals a and b and the constant k; type 1
// ("condition") has not and the terminals p and q. Function set 1 has add and
// x, both of type 0. Function set 2 has wrap (type 0, one condition
// argument), neg (type 1, one action argument) and only the type-0 terminal
// z, so a condition can never be a single terminal there.
#pragma once

#include <initializer_list>
#include <string>

#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"

namespace vorlo::breeding_test {

// Builds the sets into `layout` with one tree per entry of `tree_sets`, tree
// t using function set tree_sets[t] and returning type 0.
void build_test_function_sets(program_layout& layout, std::initializer_list<int> tree_sets);

}  // namespace vorlo::breeding_test
