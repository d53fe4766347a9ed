// Writing trees as text: the indented printed form of the reports and the
// one-line tree text form of checkpoints.
#include <cstring>

#include "kernel/base/memory.h"
#include "kernel/programs/cell_walk.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/individual.h"
#include "kernel/programs/tree_text.h"

namespace vorlo {
namespace {

// `indent` 0 or more starts the node on a new line with that many blanks;
// `column` is where the node's text begins, from which the arguments of a
// function take their indentation.
void print_node(const tree_cell*& cursor, int indent, int column, std::FILE* file) {
  const function_def& f = *cursor->node;
  if (indent >= 0) {
    std::fputc('\n', file);
    for (int i = 0; i < indent; ++i) std::fputc(' ', file);
  }
  if (f.arity == 0) {
    if (has_constant_cell(f))
      std::fprintf(file, " %s", f.ephem_str(cursor[1].constant->erc_value));
    else
      std::fprintf(file, " %s", f.name);
    step_node(cursor, [](const tree_cell*&) { return false; });
    return;
  }
  std::fprintf(file, " (%s", f.name);
  const int inner = column + static_cast<int>(std::strlen(f.name)) + 2;
  bool first = true;
  step_node(cursor, [&](const tree_cell*& argument) {
    const bool new_line = !first && argument->node->arity != 0;
    print_node(argument, new_line ? inner : -inner, inner, file);
    first = false;
    return false;
  });
  std::fputc(')', file);
}

// A function whose arguments are being written: how many are still to
// come, and whether a skip cell stands before each.
struct open_function {
  int remaining;
  bool lazy;
};

void write_node_name(const tree_cell* cursor, const erc_indexes_by_block& constants,
                     std::FILE* file) {
  const function_def& f = *cursor->node;
  std::fputc(' ', file);
  if (f.arity != 0) std::fputc('(', file);
  if (f.kind == erc_terminal)
    std::fprintf(file, "%s:%d", f.name, erc_index_of(constants, cursor[1].constant));
  else
    std::fputs(f.name, file);
}

}  // namespace

void print_tree(const tree_cell* first, std::FILE* file) {
  print_node(first, 0, 0, file);
  std::fputc('\n', file);
}

void print_individual(const program_layout& layout, const individual& ind, std::FILE* file) {
  for (int t = 0; t < layout.tree_count; ++t) {
    std::fprintf(file, "%s:", layout.trees[t].name);
    print_tree(ind.trees[t].cells, file);
  }
}

// In prefix order with a list of the open functions instead of recursion, so
// that a tree of any depth is written.
void write_tree_text(const tree_cell* first, const erc_indexes_by_block& constants,
                     std::FILE* file) {
  vorlo::vector<open_function> open;  // innermost last
  const tree_cell* cursor = first;
  for (;;) {
    const function_def& f = *cursor->node;
    write_node_name(cursor, constants, file);
    cursor += has_constant_cell(f) ? 2 : 1;
    if (has_argument_cells(f)) {
      open.push_back({f.arity, has_skip_cells(f)});
    } else {
      if (f.arity != 0) std::fputc(')', file);
      while (!open.empty() && open.back().remaining == 0) {
        std::fputc(')', file);
        open.pop_back();
      }
      if (open.empty()) return;
    }
    open_function& parent = open.back();
    if (parent.lazy) ++cursor;
    --parent.remaining;
  }
}

}  // namespace vorlo
