// The ant's primitives: the static table from which ant programs are built
// and the routine of each entry. Every routine acts on the walk of the
// evaluation context it is given.
#pragma once

#include "kernel/programs/function_sets.h"

namespace vorlo {

// Value types of ant programs.
enum ant_type : int { type_action = 0, type_boolean = 1 };

// The table in its declared order. The first entries always take part (each
// can be switched off with "app.use_NAME"); the optional ones after them
// only when their "app.use_NAME" is true.
inline constexpr int ant_primitive_count = 15;
inline constexpr int ant_optional_first = 13;  // progn4, if-food-ahead
extern const function_def ant_primitives[ant_primitive_count];

}  // namespace vorlo
