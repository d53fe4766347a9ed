// Tree walkers over the flat prefix-order cell arrays; each is one pass with a
// cursor, recursive or (the point draws) with a stack of open functions. They
// follow the stepping rule of cell_walk.h, written out so that a walk costs
// little per node.
#include "kernel/programs/walkers.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "kernel/base/memory.h"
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
  const tree_cell* end =
      walk_arguments(f, cursor + 1, [&n](const tree_cell* at, const function_def& a) {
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
  const tree_cell* end =
      walk_arguments(f, cursor + 1, [&deepest](const tree_cell* at, const function_def& a) {
        if (a.arity == 0) return after_terminal(a, at);
        const walked w = depth_step(at);
        deepest = std::max(deepest, w.value);
        return w.next;
      });
  return {deepest + 1, end};
}

// The depth as depth_step gives it while it stays below `cap`; a function
// one level above the cap has arguments at the cap, and then the value is
// the cap and the walk ends (a null cell).
walked capped_depth_step(const tree_cell* cursor, int cap) {
  const function_def& f = *cursor->node;
  if (f.arity == 0) return {0, after_terminal(f, cursor)};
  if (cap == 1) return {1, nullptr};
  int deepest = 0;
  const tree_cell* end =
      walk_arguments(f, cursor + 1, [&](const tree_cell* at, const function_def& a) {
        if (a.arity == 0) return after_terminal(a, at);
        const walked w = capped_depth_step(at, cap - 1);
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
  const tree_cell* end =
      walk_arguments(f, cursor + 1, [&](const tree_cell* at, const function_def& a) {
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
  const tree_cell* end =
      walk_arguments(f, cursor + 1, [&](const tree_cell* at, const function_def& a) {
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

// The nodes of the class before the root's last argument.
template <node_class Wanted>
int before_split(const root_split& split) {
  if constexpr (Wanted == node_class::function) return split.functions;
  if constexpr (Wanted == node_class::terminal) return split.terminals;
  return split.functions + split.terminals;
}

// A function node that a cell-by-cell walk is inside: the arguments still to
// come after the one being walked, and the skip cell before that argument
// (none for a function without skip cells).
struct open_function {
  int arguments_left;
  const tree_cell* skip_cell;
};

// The open functions of a walk, innermost just before `past`. The walk keeps
// them in registers, so growing hands back a new value rather than changing
// one in place.
struct open_functions {
  open_function* bottom;
  open_function* past;
  open_function* end;
};

// The frames moved to a block twice as large; the old block is released
// unless it is `local`, the walk's own room.
open_functions grow(open_functions open, const open_function* local) {
  const std::ptrdiff_t room = open.end - open.bottom;
  const std::ptrdiff_t used = open.past - open.bottom;
  auto* larger = static_cast<open_function*>(mem_alloc(sizeof(open_function) * 2 * room));
  std::memcpy(static_cast<void*>(larger), open.bottom, sizeof(open_function) * used);
  if (open.bottom != local) mem_free(open.bottom);
  return {larger, larger + used, larger + 2 * room};
}

// The skip cells of the lazy functions that hold the node found, innermost
// first, as many as the path keeps.
void note_path(const open_functions& open, const tree_cell* first, node_path& path) {
  for (const open_function* f = open.past; f-- != open.bottom;) {
    if (f->skip_cell == nullptr) continue;
    if (path.count == node_path::capacity) {
      path.complete = false;
      return;
    }
    path.skip_cells[path.count++] = static_cast<int>(f->skip_cell - first);
  }
}

// Node number n of the class in prefix order from `start`, or null, walked
// cell by cell with the open functions on a stack rather than by a call per
// function; the walk stops with the node's ancestors open.
template <node_class Wanted>
const tree_cell* walk_to_nth(const tree_cell* start, int n, open_functions& open,
                             const open_function* local) {
  const tree_cell* cursor = start;
  for (;;) {
    const function_def& f = *cursor->node;
    if (in_class<Wanted>(f)) {
      if (n == 0) return cursor;
      --n;
    }
    if (has_argument_cells(f)) {
      if (open.past == open.end) open = grow(open, local);
      ++cursor;
      const bool lazy = has_skip_cells(f);
      *open.past++ = {f.arity - 1, lazy ? cursor : nullptr};
      cursor += lazy ? 1 : 0;
      continue;
    }
    cursor += has_constant_cell(f) ? 2 : 1;
    // Close the functions whose last argument ends here.
    while (open.past != open.bottom && open.past[-1].arguments_left == 0) --open.past;
    if (open.past == open.bottom) return nullptr;
    open_function& inner = open.past[-1];
    --inner.arguments_left;
    if (inner.skip_cell != nullptr) inner.skip_cell = cursor++;
  }
}

// The depth of the node found is the number of its open ancestors, its skip
// cells are theirs. With a root split that n reaches, the walk starts at the
// root's last argument with the root open and its arguments done but that
// one.
template <node_class Wanted>
const tree_cell* nth_of_class(const tree_cell* first, int n, int* depth, node_path* path,
                              root_split split = {}) {
  if (path != nullptr) {
    path->count = 0;
    path->complete = true;
  }
  if (depth != nullptr) *depth = -1;
  if (n < 0) return nullptr;
  constexpr int local_room = 64;
  open_function local[local_room];
  open_functions open{local, local, local + local_room};
  const tree_cell* start = first;
  if (split.cell > 0 && n >= before_split<Wanted>(split)) {
    const bool lazy = has_skip_cells(*first->node);
    *open.past++ = {0, lazy ? first + split.cell - 1 : nullptr};
    start = first + split.cell;
    n -= before_split<Wanted>(split);
  }
  const tree_cell* found = walk_to_nth<Wanted>(start, n, open, local);
  if (found != nullptr && depth != nullptr) *depth = static_cast<int>(open.past - open.bottom);
  if (found != nullptr && path != nullptr) note_path(open, first, *path);
  if (open.bottom != local) mem_free(open.bottom);
  return found;
}

// Reserves a cell as next_cell_index does, without a call while the space
// has room; growing is left to next_cell_index. The highest reservation that
// reset_space clears up to need not follow: a copy never gives cells back,
// so `used` covers every cell it wrote until the next reset.
inline int append_index(generation_space& s) {
  return s.used < s.capacity ? s.used++ : next_cell_index(s);
}

// Appends the cells of terminal f at `at` (its node, and the constant of an
// ERC terminal); returns the source cell after it.
const tree_cell* append_terminal(generation_space& s, const function_def& f, const tree_cell* at) {
  const int node = append_index(s);
  s.cells[node].node = &f;
  if (f.ephem_gen != nullptr) {
    const int constant = append_index(s);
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
void append_cells(generation_space& s, const tree_cell* from, int n) {
  const int first = s.used;
  int needed = n;
  while (needed > s.capacity - s.used) {
    needed -= s.capacity - s.used;
    s.used = s.capacity;
    next_cell_index(s);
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
const tree_cell* append_subtree(generation_space& s, const tree_cell* first) {
  const tree_cell* end = skip_subtree(first);
  append_cells(s, first, static_cast<int>(end - first));
  return end;
}

const tree_cell* copy_step(generation_space& s, const tree_cell* cursor,
                           const tree_cell* const* positions, const tree_cell* const* replacements,
                           int count, int* replaced) {
  for (int i = 0; positions != nullptr && i < count; ++i) {
    if (cursor != positions[i]) continue;
    ++*replaced;
    append_subtree(s, replacements[i]);
    return skip_subtree(cursor);
  }
  const function_def& f = *cursor->node;
  if (f.arity == 0) return append_terminal(s, f, cursor);
  const int node = append_index(s);  // the index first: reserving may move the array
  s.cells[node].node = &f;
  const bool lazy = has_skip_cells(f);
  return walk_arguments(f, cursor + 1, [&](const tree_cell* at, const function_def& a) {
    // The skip cell goes before the argument; its count is known after it.
    const int skip = lazy ? append_index(s) : -1;
    const tree_cell* next;
    if (a.arity == 0 && !is_replaced_position(at, positions, count)) {
      next = append_terminal(s, a, at);
    } else if (lazy && !holds_replaced_position(at, at + at[-1].skip, positions, count)) {
      next = at + at[-1].skip;
      append_cells(s, at, static_cast<int>(at[-1].skip));
    } else if (!holds_replaced_position(at, nullptr, positions, count)) {
      next = append_subtree(s, at);  // every replaced position lies before it
    } else {
      next = copy_step(s, at, positions, replacements, count, replaced);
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
int tree_depth_up_to(const tree_cell* first, int cap) {
  return capped_depth_step(first, cap).value;
}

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
const tree_cell* nth_node(const tree_cell* first, int n, root_split split, int* depth,
                          node_path* path) {
  return nth_of_class<node_class::any>(first, n, depth, path, split);
}
const tree_cell* nth_function(const tree_cell* first, int n, root_split split, int* depth,
                              node_path* path) {
  return nth_of_class<node_class::function>(first, n, depth, path, split);
}
const tree_cell* nth_terminal(const tree_cell* first, int n, root_split split, int* depth,
                              node_path* path) {
  return nth_of_class<node_class::terminal>(first, n, depth, path, split);
}

root_split find_root_split(const tree_cell* first) {
  const function_def& root = *first->node;
  if (!has_argument_cells(root)) return {};
  const bool lazy = has_skip_cells(root);
  const tree_cell* cursor = first + 1;
  int functions = 1;
  int nodes = 1;
  for (int i = 0; i + 1 < root.arity; ++i) {
    cursor += lazy ? 1 : 0;
    const measured_subtree m = measure_step(cursor);
    functions += m.figures.functions;
    nodes += m.figures.nodes;
    cursor = m.end;
  }
  cursor += lazy ? 1 : 0;
  return {static_cast<int>(cursor - first), functions, nodes - functions};
}

const tree_cell* skip_subtree(const tree_cell* cursor) {
  return count_step<false, false>(cursor).next;
}

void copy_with_replacement(generation_space& space, const tree_cell* source,
                           const tree_cell* const* positions, const tree_cell* const* replacements,
                           int count, int* replaced) {
  reset_space(space);
  *replaced = 0;
  copy_step(space, source, positions, replacements, count, replaced);
}

}  // namespace vorlo
