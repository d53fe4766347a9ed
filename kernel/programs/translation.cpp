// Translating a tree into nodes parallel to its cells, and the routines that
// run the translated nodes. Each routine does for its node what the
// interpreter does for that kind: eager functions run their arguments in
// order and call the primitive with the values; lazy functions call it with
// the argument positions, worked out once here; eval functions and argument
// terminals go to the interpreter's own walk.
//
// Every node written carries the stamp of its evaluation, so nodes left over
// from earlier evaluations need no clearing. The first cell of a tree and of
// each lazy argument, the only positions ever looked up, run from their
// cells the first time (run_first_time), then get a routine that translates
// their subtree down to the lazy arguments below it and runs it: a tree is
// translated anew for every evaluation, so only what runs more than once is
// worth translating.
#include "kernel/programs/translation.h"

#include <cstring>
#include <new>
#include <utility>

#include "kernel/population/population.h"
#include "kernel/programs/cell_walk.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"
#include "kernel/run/memory.h"

namespace vorlo {

namespace {

// The room of every store, in cells: the trees of one individual up to this
// size are translated, larger ones run from their cells. About 320 KB per
// context, touched only as far as trees reach.
constexpr int store_room = 8192;

gp_value run_constant(eval_context&, const translated_node& n, int) {
  return n.constant->erc_value;
}

gp_value run_lazy(eval_context& c, const translated_node& n, int tree) {
  return n.code(c, tree, n.arguments);
}

gp_value run_in_place(eval_context& c, const translated_node& n, int tree) {
  return evaluate_in_place(c, n.cell, tree);
}

gp_value run_untranslated(eval_context& c, const translated_node& n, int tree);

// The loops over a node's arguments are written out for each arity (the
// compiler keeps a loop otherwise): most functions run are small, and the
// loop's own counting is a good part of their cost.
template <int Arity>
gp_value run_eager(eval_context& c, const translated_node& n, int tree) {
  call_argument args[Arity];
  const translated_node* argument = &n + 1;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((args[I].value = run_translated(c, *argument, tree), argument += argument->span), ...);
  }
  (std::make_index_sequence<Arity>{});
  return n.code(c, tree, args);
}

// An eager function whose arguments are all normal terminals (progn over
// actions, logic over sensors): their cells follow one another, and their
// primitives are called directly.
template <int Arity>
gp_value run_eager_over_terminals(eval_context& c, const translated_node& n, int tree) {
  call_argument args[Arity];
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((args[I].value = (&n + 1 + I)->code(c, tree, nullptr)), ...);
  }
  (std::make_index_sequence<Arity>{});
  return n.code(c, tree, args);
}

constexpr node_routine eager_routines[max_arity + 1] = {nullptr, run_eager<1>, run_eager<2>,
                                                        run_eager<3>, run_eager<4>};
constexpr node_routine eager_over_terminals_routines[max_arity + 1] = {
    nullptr, run_eager_over_terminals<1>, run_eager_over_terminals<2>, run_eager_over_terminals<3>,
    run_eager_over_terminals<4>};

struct translator {
  const tree_cell* cells;
  translated_node* nodes;
  call_argument*& next_arguments;
  std::uint32_t stamp;

  // Translates the subtree at cell i and every subtree below it; returns the
  // cell after it.
  int node(int i) {
    const function_def& f = *cells[i].node;
    translated_node& n = nodes[i];
    n.code = f.code;
    n.stamp = stamp;
    int end = i + 1;
    switch (f.kind) {
      case normal_terminal:
        n.run = run_terminal;
        break;
      case erc_terminal:
        n.run = run_constant;
        n.constant = cells[i + 1].constant;
        end = i + 2;
        break;
      case eager_function: {
        bool over_terminals = f.arity >= 1 && f.arity <= max_arity;
        for (int a = 0; a < f.arity; ++a) {
          over_terminals = over_terminals && cells[end].node->kind == normal_terminal;
          end = node(end);
        }
        n.run = f.arity < 1 || f.arity > max_arity ? run_in_place
                : over_terminals                   ? eager_over_terminals_routines[f.arity]
                                                   : eager_routines[f.arity];
        if (n.run == run_in_place) n.cell = cells + i;
        break;
      }
      case lazy_function: {
        call_argument* arguments = next_arguments;
        next_arguments += f.arity;
        for (int a = 0; a < f.arity; ++a) {
          arguments[a].subtree = cells + end + 1;
          end += 1 + static_cast<int>(cells[end].skip);
        }
        n.run = run_lazy;
        n.arguments = arguments;
        break;
      }
      default:
        // Eval functions, argument terminals and kinds of no meaning run
        // from their cells; their argument subtrees are translated too, since
        // lazy primitives inside them look their positions up here.
        n.run = run_in_place;
        n.cell = cells + i;
        end = arguments_of(f, end);
        break;
    }
    n.span = end - i;
    return end;
  }

  // Translates the argument subtrees of f, by the stepping rule, from cell
  // i; returns the cell after them.
  int arguments_of(const function_def& f, int i) {
    if (has_constant_cell(f)) return i + 1;
    if (!has_argument_cells(f)) return i;
    const bool lazy = has_skip_cells(f);
    for (int a = 0; a < f.arity; ++a) i = node(lazy ? i + 1 : i);
    return i;
  }
};

// A subtree run once already: translated, then run.
gp_value run_untranslated(eval_context& c, const translated_node& n, int tree) {
  translated_tree& t = c.translations.trees[tree];
  const int i = static_cast<int>(n.cell - t.cells);
  translator{t.cells, t.nodes, t.next_argument, c.translations.stamp}.node(i);
  return t.nodes[i].run(c, t.nodes[i], tree);
}

}  // namespace

gp_value run_terminal(eval_context& c, const translated_node& n, int tree) {
  return n.code(c, tree, nullptr);
}

gp_value run_first_time(eval_context& context, const translated_node& node, int tree) {
  translated_tree& t = context.translations.trees[tree];
  translated_node& n = t.nodes[&node - t.nodes];
  n.run = run_untranslated;
  n.cell = t.cells + (&node - t.nodes);
  n.stamp = context.translations.stamp;
  return evaluate_in_place(context, n.cell, tree);
}

void open_translations(translation_store& store) {
  store.trees = static_cast<translated_tree*>(
      mem_alloc(sizeof(translated_tree) * static_cast<std::size_t>(tree_count)));
  for (int t = 0; t < tree_count; ++t) new (&store.trees[t]) translated_tree();
  store.nodes = static_cast<translated_node*>(mem_alloc(sizeof(translated_node) * store_room));
  std::memset(static_cast<void*>(store.nodes), 0, sizeof(translated_node) * store_room);
  store.arguments = static_cast<call_argument*>(mem_alloc(sizeof(call_argument) * store_room));
  store.room = store_room;
  store.nodes_used = store.arguments_used = 0;
  store.translating = nullptr;
  store.stamp = 0;
}

void close_translations(translation_store& store) {
  mem_free(store.trees);
  mem_free(store.nodes);
  mem_free(store.arguments);
  store = translation_store{};
}

void start_translating(translation_store& store, const individual* ind) {
  store.translating = ind;
  // Stamps wrap after 2^32 evaluations; the nodes are cleared then, so no
  // node of an earlier evaluation can carry the new stamp.
  if (++store.stamp == 0) {
    std::memset(static_cast<void*>(store.nodes), 0, sizeof(translated_node) * store.room);
    store.stamp = 1;
  }
}

void stop_translating(translation_store& store) {
  if (store.nodes_used > 0)
    for (int t = 0; t < tree_count; ++t) store.trees[t] = translated_tree{};
  store.nodes_used = store.arguments_used = 0;
  store.translating = nullptr;
}

const translated_node* translate_for(eval_context& context, const tree_cell* position, int tree) {
  translation_store& store = context.translations;
  const individual* ind = store.translating;
  if (ind == nullptr || ind != context.ind || tree < 0 || tree >= tree_count) return nullptr;
  const vorlo::tree& record = ind->trees[tree];
  if (record.cells != position || record.cell_count > store.room - store.nodes_used ||
      record.cell_count > store.room - store.arguments_used)
    return nullptr;
  // The tree gets room for a node per cell and an argument position per
  // cell (every lazy argument has a skip cell of its own).
  translated_tree& entry = store.trees[tree];
  entry = {record.cells, store.nodes + store.nodes_used,
           sizeof(tree_cell) * static_cast<std::uintptr_t>(record.cell_count),
           store.arguments + store.arguments_used};
  store.nodes_used += record.cell_count;
  store.arguments_used += record.cell_count;
  return entry.nodes;
}

}  // namespace vorlo
