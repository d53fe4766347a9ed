// Pieces that the small kernel applications of the tests share: an
// ephemeral constant that numbers its values, and finding a built primitive
// by its name.
#pragma once

#include "kernel/programs/function_sets.h"

namespace vorlo::test_support {

// A constant generator giving 1, 2, 3, ... in turn, so that every constant of
// a test program has a value of its own.
void numbered_constant(gp_value* value);
// The value of a numbered constant as text.
const char* number_text(gp_value value);

// The built entry called `name` in `set`, null when it has none.
const function_def* built_entry(const function_set& set, const char* name);

}  // namespace vorlo::test_support
