// Translated trees: while the kernel evaluates an individual, each tree that
// runs is first turned into an array of nodes parallel to its cells, each
// holding the routine that runs it and what that routine needs (its
// primitive, its argument positions, its span), so that running a node needs
// no decoding of cells. The interpreter (interpreter.h) looks a position up
// here before it walks the cells themselves.
//
// What primitives receive does not change: eager primitives get the values
// of their arguments, evaluated in order; lazy primitives get the positions
// of their argument subtrees in the tree's own cells and run them through
// evaluate_tree, which finds their translated nodes by their offset. Eval
// functions and argument terminals run as the interpreter runs them.
//
// Primitives that declare a form (primitive_form, function_sets.h) run as
// that form in translated trees, without their code: conditionals pick and
// run their branch, sequences and logical functions run their arguments and
// give their value. Where a tree runs from its cells the code of sequences and
// logical functions still runs; conditionals run as their form there too.
//
// Ownership and threads: every evaluation context has a store of its own,
// allocated with the context on the main thread and never grown, so
// translating allocates nothing and needs no lock. Translations are made only
// between start_translating and stop_translating, which the kernel calls
// around each evaluation of an individual: the trees cannot change in that
// time, and nothing is kept from one evaluation to the next. A tree that does
// not fit the store's room runs from its cells.
//
// Who calls in here, and when: open_translations and close_translations on
// the main thread, with the context they belong to (the counting
// allocator); start_translating, stop_translating and everything that runs
// nodes on the thread that owns the context at that moment, between the
// building of the function sets and their release, while the individual's
// trees do not change (evaluate_individual brackets one evaluation with
// them; tests may too). The store is the context's alone: two threads never
// share one, and nothing here is process-wide except the routine tables,
// which are constants.
#pragma once

#include <cstdint>

#include "kernel/programs/function_sets.h"

namespace vorlo {

struct eval_context;
struct individual;
struct erc_block;

struct translated_node;
using node_routine = gp_value (*)(eval_context& context, const translated_node& node, int tree);

struct translated_node {
  node_routine run;
  primitive_code code;
  union {
    const call_argument* arguments;  // lazy functions: their argument positions
    const erc_block* constant;       // constants
    const tree_cell* cell;           // nodes run from their cells
    // Fused forms (primitive_form in function_sets.h): the value they
    // yield and, for conditionals, how many nodes on each branch's node is.
    struct {
      gp_value value;
      std::int16_t then_offset;
      std::int16_t else_offset;
    } fused;
  };
  int span;  // cells of the node's subtree: the next sibling is `span` nodes on
  // The evaluation that wrote the node: one of another evaluation is left
  // over and has not run in this one.
  std::uint32_t stamp;
};

// The translation of one tree: `nodes` parallel to its cells, `cell_bytes`
// bytes of them (entries at skip and constant cells are unused, and so are
// those inside lazy arguments that have not run yet). Kept in bytes so that
// finding a position's node is a subtraction, a comparison and a scaling.
// Four words, so that the entry of a tree number is one shift away; the
// evaluation's stamp is the store's.
struct translated_tree {
  const tree_cell* cells = nullptr;
  translated_node* nodes = nullptr;
  std::uintptr_t cell_bytes = 0;
  call_argument* next_argument = nullptr;  // where the next lazy node's positions go
};

struct translation_store {
  int tree_count = 0;
  translated_tree* trees = nullptr;    // tree_count of them, owned
  translated_node* nodes = nullptr;    // room for `room` nodes, owned
  call_argument* arguments = nullptr;  // room for `room` argument positions, owned
  int room = 0;
  int nodes_used = 0;
  int arguments_used = 0;
  const individual* translating = nullptr;  // the individual being evaluated, or null
  std::uint32_t stamp = 0;                  // the evaluation's, never 0 while translating
};

void open_translations(translation_store& store, int tree_count);
void close_translations(translation_store& store);

// Around the evaluation of `ind`: trees of `ind`, and the arguments of their
// lazy functions, are translated when they run for the second time (the
// first run goes from the cells: large evolved trees often run once, or hold
// branches that never run, and would gain less than translating costs);
// stop_translating forgets every translation.
void start_translating(translation_store& store, const individual* ind);
void stop_translating(translation_store& store);

// The translated node at `position` in tree `tree`, translating the tree
// when `position` is the first cell of the evaluated individual's tree
// `tree`; null when the position is to run from its cells.
const translated_node* translate_for(eval_context& context, const tree_cell* position, int tree);

// Runs a node that has not run before in this evaluation: from its cells,
// and the next time translated.
gp_value run_first_time(eval_context& context, const translated_node& node, int tree);

// The routine of normal terminals, which the callers below test for so as
// to call the terminal's primitive themselves.
gp_value run_terminal(eval_context& context, const translated_node& node, int tree);

inline gp_value run_translated(eval_context& context, const translated_node& n, int tree) {
  return n.run == run_terminal ? n.code(context, tree, nullptr) : n.run(context, n, tree);
}

// Runs the node `n` looked up in a tree translated in the evaluation of
// stamp `stamp`.
inline gp_value run_node(eval_context& context, std::uint32_t stamp, const translated_node& n,
                         int tree) {
  return n.stamp == stamp ? run_translated(context, n, tree) : run_first_time(context, n, tree);
}

// Runs the node at `node` from its cells (the interpreter's own walk).
gp_value evaluate_in_place(eval_context& context, const tree_cell* node, int tree);

}  // namespace vorlo
