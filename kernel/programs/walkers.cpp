// Tree walkers over the flat prefix-order cell arrays; each is one recursive
// pass with a cursor and allocates nothing. They follow the stepping rule of
// cell_walk.h, written out so that a walk costs little per node.
#include "kernel/programs/walkers.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "kernel/programs/cell_walk.h"

namespace vorlo {
namespace {

// What the walk of one subtree yields: a figure and the cell after the
// subtree. Both come back in registers, so the cursor never goes through
// memory between nodes.
struct walked {
  int value;
  const tree_cell* next;
};

// The cell after a terminal at `cursor`: past the node, and past the
// constant cell of an ERC terminal.
inline const tree_cell* after_terminal(const function_def& f, const tree_cell* cursor) {
  return cursor + (f.ephem_gen != nullptr ? 2 : 1);
}

// Steps over the argument cells of function node f, whose own cell is just
// before `cursor`: for each argument, visit(position, node) gets the
// argument's first cell and node and returns the cell after the argument,
// or null to end the walk there. Returns the cell after the last argument,
// or null when a visit ended the walk. Walkers handle terminal arguments in
// their visit rather than by a call of their own: half the nodes of a tree
// are terminals.
template <class Visit>
inline const tree_cell* walk_arguments(const function_def& f, const tree_cell* cursor,
                                       Visit&& visit) {
  if (!has_argument_cells(f)) return cursor;
  const bool lazy = has_skip_cells(f);
  for (int i = 0; i < f.arity && cursor != nullptr; ++i) {
    if (lazy) ++cursor;
    cursor = visit(cursor, *cursor->node);
  }
  return cursor;
}

template <bool Functions, bool Terminals>
walked count_step(const tree_cell* cursor) {
  const function_def& f = *cursor->node;
  if (f.arity == 0) return {Terminals ? 1 : 0, after_terminal(f, cursor)};
  int n = Functions ? 1 : 0;
  const tree_cell* end = walk_arguments(f, cursor + 1, [&n](const tree_cell* at, const function_def& a) {
    if (a.arity == 0) {
      n += Terminals ? 1 : 0;
      return after_terminal(a, at);
    }
    const walked w = count_step<Functions, Terminals>(at);
    n += w.value;
    return w.next;
  });
  return {n, end};
}

walked depth_step(const tree_cell* cursor) {
  const function_def& f = *cursor->node;
  if (f.arity == 0) return {0, after_terminal(f, cursor)};
  int deepest = 0;
  const tree_cell* end = walk_arguments(f, cursor + 1, [&deepest](const tree_cell* at, const function_def& a) {
    if (a.arity == 0) return after_terminal(a, at);
    const walked w = depth_step(at);
    deepest = std::max(deepest, w.value);
    return w.next;
  });
  return {deepest + 1, end};
}

measured_subtree measure_step(const tree_cell* cursor) {
  const function_def& f = *cursor->node;
  if (f.arity == 0) return {{1, 0, 0}, after_terminal(f, cursor)};
  tree_figures total{1, 1, 0};
  int deepest = 0;
  const tree_cell* end = walk_arguments(f, cursor + 1, [&](const tree_cell* at, const function_def& a) {
    if (a.arity == 0) {
      ++total.nodes;
      return after_terminal(a, at);
    }
    const measured_subtree m = measure_step(at);
    total.nodes += m.figures.nodes;
    total.functions += m.figures.functions;
    deepest = std::max(deepest, m.figures.depth);
    return m.end;
  });
  total.depth = deepest + 1;
  return {total, end};
}

// The value is the target's depth, or -1 while it has not been met.
walked node_depth_step(const tree_cell* cursor, const tree_cell* target, int depth) {
  if (cursor == target) return {depth, cursor};
  const function_def& f = *cursor->node;
  if (f.arity == 0) return {-1, after_terminal(f, cursor)};
  int found = -1;
  const tree_cell* end = walk_arguments(f, cursor + 1, [&](const tree_cell* at, const function_def& a) {
    if (at == target) found = depth + 1;
    if (found == -1 && a.arity == 0) return after_terminal(a, at);
    if (found == -1) {
      const walked w = node_depth_step(at, target, depth + 1);
      found = w.value;
      if (found == -1) return w.next;
    }
    return static_cast<const tree_cell*>(nullptr);
  });
  return {found, end};
}

enum class node_class { any, function, terminal };

template <node_class Wanted>
bool in_class(const function_def& f) {
  if constexpr (Wanted == node_class::function) return f.arity != 0;
  if constexpr (Wanted == node_class::terminal) return f.arity == 0;
  return true;
}

struct found_walk {
  const tree_cell* found;  // null while the wanted node has not been met
  const tree_cell* next;
};

// Where the walk records what it finds: the depth of the wanted node and,
// when asked for, its skip cells (added on the way back up).
struct found_at {
  const tree_cell* first;
  int depth = -1;
  node_path* path;

  void note_skip_cell(const tree_cell* argument) {
    if (path == nullptr) return;
    if (path->count == node_path::capacity) {
      path->complete = false;
      return;
    }
    path->skip_cells[path->count++] = static_cast<int>(argument - 1 - first);
  }
};

// `depth` is the depth of the node at `cursor`.
template <node_class Wanted>
found_walk nth_step(const tree_cell* cursor, int& remaining, int depth, found_at& at_found) {
  const function_def& f = *cursor->node;
  if (in_class<Wanted>(f)) {
    if (remaining == 0) {
      at_found.depth = depth;
      return {cursor, cursor};
    }
    --remaining;
  }
  if (f.arity == 0) return {nullptr, after_terminal(f, cursor)};
  const tree_cell* found = nullptr;
  const bool lazy = has_skip_cells(f);
  const tree_cell* end = walk_arguments(f, cursor + 1, [&](const tree_cell* at, const function_def& a) {
    if (a.arity != 0) {
      const found_walk w = nth_step<Wanted>(at, remaining, depth + 1, at_found);
      found = w.found;
      if (found == nullptr) return w.next;
    } else if (in_class<Wanted>(a) && remaining == 0) {
      found = at;
      at_found.depth = depth + 1;
    } else {
      if (in_class<Wanted>(a)) --remaining;
      return after_terminal(a, at);
    }
    if (lazy) at_found.note_skip_cell(at);
    return static_cast<const tree_cell*>(nullptr);
  });
  return {found, end};
}

template <node_class Wanted>
const tree_cell* nth_of_class(const tree_cell* first, int n, int* depth, node_path* path) {
  if (path != nullptr) {
    path->count = 0;
    path->complete = true;
  }
  found_at at_found{first, -1, path};
  const tree_cell* found = n < 0 ? nullptr : nth_step<Wanted>(first, n, 0, at_found).found;
  if (depth != nullptr) *depth = at_found.depth;
  return found;
}

// Reserves a cell as next_cell_index does, without a call while the space
// has room; growing is left to next_cell_index. The highest reservation that
// reset_space clears up to need not follow: a copy never gives cells back,
// so `used` covers every cell it wrote until the next reset.
inline int append_index(generation_space& s, int space) {
  return s.used < s.capacity ? s.used++ : next_cell_index(space);
}

// Appends the cells of terminal f at `at` (its node, and the constant of an
// ERC terminal); returns the source cell after it.
const tree_cell* append_terminal(generation_space& s, int space, const function_def& f,
                                 const tree_cell* at) {
  const int node = append_index(s, space);
  s.cells[node].node = &f;
  if (f.ephem_gen != nullptr) {
    const int constant = append_index(s, space);
    s.cells[constant].constant = at[1].constant;
  }
  return after_terminal(f, at);
}

// Whether the subtree at `cursor` is one of those to be replaced.
bool is_replaced_position(const tree_cell* cursor, const tree_cell* const* positions, int count) {
  for (int i = 0; positions != nullptr && i < count; ++i)
    if (cursor == positions[i]) return true;
  return false;
}

// Whether a position to be replaced lies in the cells [first, end), or
// anywhere from `first` on when `end` is null.
bool holds_replaced_position(const tree_cell* first, const tree_cell* end,
                             const tree_cell* const* positions, int count) {
  const std::less<const tree_cell*> before;
  for (int i = 0; positions != nullptr && i < count; ++i)
    if (!before(positions[i], first) && (end == nullptr || before(positions[i], end))) return true;
  return false;
}

// Appends `n` cells copied from `from`, growing the space exactly as n
// single reservations would (growth goes through next_cell_index).
void append_cells(generation_space& s, int space, const tree_cell* from, int n) {
  const int first = s.used;
  int needed = n;
  while (needed > s.capacity - s.used) {
    needed -= s.capacity - s.used;
    s.used = s.capacity;
    next_cell_index(space);
    --needed;
  }
  s.used += needed;
  if (n > 0) std::memcpy(static_cast<void*>(s.cells + first), from, sizeof(tree_cell) * n);
}

// A subtree that holds no position to be replaced is the same cells in the
// copy, skip counts included (they count cells of the subtree itself), so it
// is copied as one block: the replacement, the arguments of lazy nodes (whose
// extent the skip cell before them gives) and the arguments that come after
// every position to be replaced.
// Returns the source cell after the subtree.
const tree_cell* append_subtree(generation_space& s, int space, const tree_cell* first) {
  const tree_cell* end = skip_subtree(first);
  append_cells(s, space, first, static_cast<int>(end - first));
  return end;
}

const tree_cell* copy_step(int space, const tree_cell* cursor, const tree_cell* const* positions,
                           const tree_cell* const* replacements, int count, int* replaced) {
  for (int i = 0; positions != nullptr && i < count; ++i) {
    if (cursor != positions[i]) continue;
    ++*replaced;
    append_subtree(generation_spaces[space], space, replacements[i]);
    return skip_subtree(cursor);
  }
  generation_space& s = generation_spaces[space];
  const function_def& f = *cursor->node;
  if (f.arity == 0) return append_terminal(s, space, f, cursor);
  const int node = append_index(s, space);  // the index first: reserving may move the array
  s.cells[node].node = &f;
  const bool lazy = has_skip_cells(f);
  return walk_arguments(f, cursor + 1, [&](const tree_cell* at, const function_def& a) {
    // The skip cell goes before the argument; its count is known after it.
    const int skip = lazy ? append_index(s, space) : -1;
    const tree_cell* next;
    if (a.arity == 0 && !is_replaced_position(at, positions, count)) {
      next = append_terminal(s, space, a, at);
    } else if (lazy && !holds_replaced_position(at, at + at[-1].skip, positions, count)) {
      next = at + at[-1].skip;
      append_cells(s, space, at, static_cast<int>(at[-1].skip));
    } else if (!holds_replaced_position(at, nullptr, positions, count)) {
      next = append_subtree(s, space, at);  // every replaced position lies before it
    } else {
      next = copy_step(space, at, positions, replacements, count, replaced);
    }
    if (lazy) fill_skip_cell(s, skip);
    return next;
  });
}

}  // namespace

int count_nodes(const tree_cell* first) { return count_step<true, true>(first).value; }
int count_functions(const tree_cell* first) { return count_step<true, false>(first).value; }
int count_terminals(const tree_cell* first) { return count_step<false, true>(first).value; }
int tree_depth(const tree_cell* first) { return depth_step(first).value; }

measured_subtree measure_subtree(const tree_cell* first) { return measure_step(first); }

int node_depth(const tree_cell* first, const tree_cell* node) {
  return node_depth_step(first, node, 0).value;
}

const tree_cell* nth_node(const tree_cell* first, int n, int* depth, node_path* path) {
  return nth_of_class<node_class::any>(first, n, depth, path);
}
const tree_cell* nth_function(const tree_cell* first, int n, int* depth, node_path* path) {
  return nth_of_class<node_class::function>(first, n, depth, path);
}
const tree_cell* nth_terminal(const tree_cell* first, int n, int* depth, node_path* path) {
  return nth_of_class<node_class::terminal>(first, n, depth, path);
}

const tree_cell* skip_subtree(const tree_cell* cursor) { return count_step<false, false>(cursor).next; }

void copy_with_replacement(int space, const tree_cell* source, const tree_cell* const* positions,
                           const tree_cell* const* replacements, int count, int* replaced) {
  reset_space(space);
  *replaced = 0;
  copy_step(space, source, positions, replacements, count, replaced);
}

}  // namespace vorlo
