// Pieces that the small kernel applications of the tests share: the entries
// of their primitive tables, the plainest primitives, an ephemeral constant
// that numbers its values, building tables into function sets, fitness made
// from an error, and finding a built primitive by its name. They call only
// the programs layer, so the test programs built on kernel/run/main.cpp link
// them without GoogleTest.
#pragma once

#include <initializer_list>
#include <vector>

#include "kernel/programs/function_sets.h"
#include "kernel/programs/individual.h"

namespace vorlo::test_support {

// A table entry of a primitive running `code`, returning `type` and taking
// arguments of `argument_types` (0 where not given).
function_def entry(const char* name, int kind, int arity, primitive_code code, int type = 0,
                   std::initializer_list<int> argument_types = {});
// An ephemeral random constant terminal.
function_def constant(const char* name, ephemeral_generator generate, ephemeral_text text);

// Primitives yielding 0, 1, and the sum of their two eager arguments.
gp_value zero(eval_context&, int, const call_argument*);
gp_value one(eval_context&, int, const call_argument*);
gp_value sum(eval_context&, int, const call_argument* args);

// A constant generator giving 1, 2, 3, ... in turn, so that every constant of
// a test program has a value of its own.
void numbered_constant(gp_value* value);
// A constant's value as a decimal integer.
const char* number_text(gp_value value);

// One primitive table per function set, copied for the kernel to work on.
using tables = std::vector<std::vector<function_def>>;

// Builds `sets` for `trees` into `layout`, or, from an application's
// build_function_sets hook, into the layout the kernel is building; the
// kernel's result.
int build_tables(program_layout& layout, tables sets, const std::vector<tree_request>& trees);
int build_tables(tables sets, const std::vector<tree_request>& trees);

// Sets the fitness of an evaluated individual: adjusted fitness
// 1 / (1 + standardized).
void score(individual& ind, double raw, double standardized, int hits);

// The built entry called `name` in `set`, null when it has none.
const function_def* built_entry(const function_set& set, const char* name);

}  // namespace vorlo::test_support
