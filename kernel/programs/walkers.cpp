// Tree walkers over the flat prefix-order cell arrays; each is one recursive
// pass with a cursor and allocates nothing.
#include "kernel/programs/walkers.h"

#include <algorithm>

#include "kernel/programs/cell_walk.h"

namespace vorlo {
namespace {

int count_step(const tree_cell*& cursor, bool count_functions, bool count_terminals) {
  const bool is_function = cursor->node->arity != 0;
  int n = is_function ? (count_functions ? 1 : 0) : (count_terminals ? 1 : 0);
  step_node(cursor, [&](const tree_cell*& argument) {
    n += count_step(argument, count_functions, count_terminals);
    return false;
  });
  return n;
}

int depth_step(const tree_cell*& cursor) {
  int deepest = -1;
  step_node(cursor, [&](const tree_cell*& argument) {
    deepest = std::max(deepest, depth_step(argument));
    return false;
  });
  return deepest + 1;
}

int node_depth_step(const tree_cell*& cursor, const tree_cell* target, int depth) {
  if (cursor == target) return depth;
  int found = -1;
  step_node(cursor, [&](const tree_cell*& argument) {
    found = node_depth_step(argument, target, depth + 1);
    return found != -1;
  });
  return found;
}

enum class node_class { any, function, terminal };

bool in_class(const function_def& f, node_class wanted) {
  switch (wanted) {
    case node_class::function:
      return f.arity != 0;
    case node_class::terminal:
      return f.arity == 0;
    case node_class::any:
      break;
  }
  return true;
}

const tree_cell* nth_step(const tree_cell*& cursor, int& remaining, node_class wanted) {
  if (in_class(*cursor->node, wanted)) {
    if (remaining == 0) return cursor;
    --remaining;
  }
  const tree_cell* found = nullptr;
  step_node(cursor, [&](const tree_cell*& argument) {
    found = nth_step(argument, remaining, wanted);
    return found != nullptr;
  });
  return found;
}

const tree_cell* nth_of_class(const tree_cell* first, int n, node_class wanted) {
  if (n < 0) return nullptr;
  return nth_step(first, n, wanted);
}

void copy_step(int space, const tree_cell*& cursor, const tree_cell* const* positions,
               const tree_cell* const* replacements, int count, int* replaced) {
  for (int i = 0; positions != nullptr && i < count; ++i) {
    if (cursor != positions[i]) continue;
    ++*replaced;
    const tree_cell* replacement = replacements[i];
    copy_step(space, replacement, nullptr, nullptr, 0, replaced);
    cursor = skip_subtree(cursor);
    return;
  }
  const function_def& f = *cursor->node;
  next_cell(space)->node = &f;
  if (has_constant_cell(f)) next_cell(space)->constant = cursor[1].constant;
  const bool lazy = has_skip_cells(f);
  step_node(cursor, [&](const tree_cell*& argument) {
    const int skip = lazy ? next_cell_index(space) : -1;
    copy_step(space, argument, positions, replacements, count, replaced);
    if (lazy) {
      generation_space& s = generation_spaces[space];
      s.cells[skip].skip = s.used - skip - 1;
    }
    return false;
  });
}

}  // namespace

int count_nodes(const tree_cell* first) { return count_step(first, true, true); }
int count_functions(const tree_cell* first) { return count_step(first, true, false); }
int count_terminals(const tree_cell* first) { return count_step(first, false, true); }
int tree_depth(const tree_cell* first) { return depth_step(first); }

int node_depth(const tree_cell* first, const tree_cell* node) {
  return node_depth_step(first, node, 0);
}

const tree_cell* nth_node(const tree_cell* first, int n) {
  return nth_of_class(first, n, node_class::any);
}
const tree_cell* nth_function(const tree_cell* first, int n) {
  return nth_of_class(first, n, node_class::function);
}
const tree_cell* nth_terminal(const tree_cell* first, int n) {
  return nth_of_class(first, n, node_class::terminal);
}

const tree_cell* skip_subtree(const tree_cell* cursor) {
  step_node(cursor, [](const tree_cell*& argument) {
    argument = skip_subtree(argument);
    return false;
  });
  return cursor;
}

void copy_with_replacement(int space, const tree_cell* source, const tree_cell* const* positions,
                           const tree_cell* const* replacements, int count, int* replaced) {
  reset_space(space);
  *replaced = 0;
  copy_step(space, source, positions, replacements, count, replaced);
}

}  // namespace vorlo
