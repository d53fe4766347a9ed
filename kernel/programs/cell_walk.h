// The one rule for stepping over a node of a flat tree, shared by every
// traversal: lazy nodes have a skip cell before each argument, ERC terminals
// a constant cell after the node, other nodes nothing extra.
#pragma once

#include "kernel/programs/tree.h"

namespace vorlo {

inline bool has_skip_cells(const function_def& f) {
  return f.kind == lazy_function || f.kind == lazy_eval;
}

inline bool has_argument_cells(const function_def& f) {
  return f.arity > 0 && (f.kind == eager_function || f.kind == eager_eval || has_skip_cells(f));
}

inline bool has_constant_cell(const function_def& f) {
  return f.arity == 0 && f.ephem_gen != nullptr;
}

// Steps the cursor over the node cell at it and over the node's own extra
// cells; for each argument calls visit(cursor) with the cursor at the
// argument's first cell, which visit must advance past the argument. A visit
// that returns true ends the walk of the node, and step_node returns true.
template <class Visit>
inline bool step_node(const tree_cell*& cursor, Visit&& visit) {
  const function_def& f = *cursor->node;
  ++cursor;
  if (has_constant_cell(f)) {
    ++cursor;
    return false;
  }
  if (!has_argument_cells(f)) return false;
  const bool lazy = has_skip_cells(f);
  for (int i = 0; i < f.arity; ++i) {
    if (lazy) ++cursor;
    if (visit(cursor)) return true;
  }
  return false;
}

}  // namespace vorlo
