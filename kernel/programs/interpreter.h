// The tree interpreter: runs a subtree in place from its cells, dispatching on
// each node's kind; eval nodes call other trees of the current individual.
// Allocates nothing.
#pragma once

#include "kernel/programs/tree.h"

namespace vorlo {

struct individual;

// The individual whose trees eval nodes call.
void set_current_individual(const individual* ind);

// Value of the subtree at `first` evaluated in the context of tree `tree`.
// Lazy primitives call it with their argument positions and the tree number
// they were given.
gp_value evaluate_tree(const tree_cell* first, int tree);

}  // namespace vorlo
