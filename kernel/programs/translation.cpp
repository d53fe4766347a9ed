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

#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "kernel/base/memory.h"
#include "kernel/programs/cell_walk.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/individual.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"

namespace vorlo {

namespace {

// The room of every store, in cells: the trees of one individual up to this
// size are translated, larger ones run from their cells. About 320 KB per
// context, touched only as far as trees reach.
constexpr int store_room = 8192;
// A conditional's branches are found by offsets of 16 bits.
static_assert(store_room <= 32767);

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
// loop's own counting is a good part of their cost. When every argument is a
// normal terminal (progn over actions, logic over sensors) their cells
// follow one another, and their primitives are called directly.
// Runs the first Count arguments of node n; returns the node of the next.
template <int Count, bool OverTerminals>
const translated_node* run_arguments(eval_context& c, const translated_node& n, int tree,
                                     call_argument* args) {
  const translated_node* argument = &n + 1;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    if constexpr (OverTerminals)
      ((args[I].value = (&n + 1 + I)->code(c, tree, nullptr)), ...);
    else
      ((args[I].value = run_translated(c, *argument, tree), argument += argument->span), ...);
  }
  (std::make_index_sequence<Count>{});
  return OverTerminals ? &n + 1 + Count : argument;
}

// The forms an eager node may have, in the order of the routine tables: a
// sequence whose last argument yields the sequence's own value ends with
// that argument's call (sequence_ending_in_call).
constexpr int sequence_ending_in_call = -1;
constexpr int eager_forms[] = {no_form,          sequence_form,    sequence_ending_in_call,
                               conjunction_form, disjunction_form, negation_form};
constexpr int eager_form_count = static_cast<int>(std::size(eager_forms));

// The index in eager_forms of each form kind (from sequence_ending_in_call
// on), made once: translating looks it up for every eager node.
constexpr int form_kind_count = action_form + 1;
constexpr std::array<int, form_kind_count + 1> eager_form_indexes = [] {
  std::array<int, form_kind_count + 1> indexes{};
  for (int i = 0; i < eager_form_count; ++i) indexes[eager_forms[i] + 1] = i;
  return indexes;
}();

constexpr int eager_form_index(int form) {
  return form >= sequence_ending_in_call && form < form_kind_count ? eager_form_indexes[form + 1]
                                                                   : 0;
}

// What an eager node yields once its arguments have run: its primitive's
// value, or, for a declared form, the form's own.
template <int Form, int Arity>
gp_value eager_result(eval_context& c, const translated_node& n, int tree,
                      const call_argument* args) {
  if constexpr (Form == no_form) {
    return n.code(c, tree, args);
  } else if constexpr (Form == sequence_form || Form == sequence_ending_in_call) {
    return n.fused.value;
  } else {
    int nonzero = 0;
    for (int i = 0; i < Arity; ++i) nonzero += args[i].value != 0;
    if constexpr (Form == conjunction_form) return nonzero == Arity;
    if constexpr (Form == disjunction_form) return nonzero != 0;
    return nonzero == 0;
  }
}

template <int Form, int Arity, bool OverTerminals>
gp_value run_eager(eval_context& c, const translated_node& n, int tree) {
  call_argument args[Arity];
  if constexpr (Form == sequence_ending_in_call) {
    const translated_node* last = run_arguments<Arity - 1, OverTerminals>(c, n, tree, args);
    return OverTerminals ? last->code(c, tree, nullptr) : run_translated(c, *last, tree);
  } else {
    run_arguments<Arity, OverTerminals>(c, n, tree, args);
    return eager_result<Form, Arity>(c, n, tree, args);
  }
}

// A declared conditional: its condition's value picks the branch, which runs
// as a lazy argument does (from its cells the first time, then translated).
// When both branches are known to yield the conditional's own value, the
// branch's call ends the routine (EndsInCall).
// A branch that is a normal terminal (a bit of Terminals: then_terminal,
// else_terminal) had its node written with the conditional's, so its
// primitive is called directly.
constexpr int then_terminal = 1;
constexpr int else_terminal = 2;

template <bool EndsInCall, int Terminals = 0>
gp_value run_branch(eval_context& c, const translated_node& n, gp_value condition, int tree) {
  const translated_node& branch =
      *(&n + (condition != 0 ? n.fused.then_offset : n.fused.else_offset));
  if ((Terminals & (condition != 0 ? then_terminal : else_terminal)) != 0) {
    const gp_value value = branch.code(c, tree, nullptr);
    return EndsInCall ? value : n.fused.value;
  } else if constexpr (EndsInCall) {
    return run_node(c, c.translations.stamp, branch, tree);
  } else {
    run_node(c, c.translations.stamp, branch, tree);
    return n.fused.value;
  }
}

// The condition is a terminal (or the declared sensor): its primitive is
// `code`.
template <bool EndsInCall, int Terminals>
gp_value run_conditional_on_terminal(eval_context& c, const translated_node& n, int tree) {
  return run_branch<EndsInCall, Terminals>(c, n, n.code(c, tree, nullptr), tree);
}

// The condition is argument 0, whose node follows the skip cell.
template <bool EndsInCall>
gp_value run_conditional(eval_context& c, const translated_node& n, int tree) {
  return run_branch<EndsInCall>(c, n, run_node(c, c.translations.stamp, *(&n + 2), tree), tree);
}

// The condition is an eager node over terminals (a logical form over
// sensors, say), translated with the conditional: it is run here.
template <int Form, int Arity, bool EndsInCall>
gp_value run_conditional_on_eager(eval_context& c, const translated_node& n, int tree) {
  const translated_node& condition = *(&n + 2);
  call_argument args[Arity];
  run_arguments<Arity, true>(c, condition, tree, args);
  return run_branch<EndsInCall>(c, n, eager_result<Form, Arity>(c, condition, tree, args), tree);
}

// Routine tables by [form index][arity], for eager nodes over any arguments
// and over terminals, and for conditionals over an eager node over
// terminals, ending with their branch's call or not.
enum routine_family : int {
  eager_nodes,
  eager_nodes_over_terminals,
  conditionals_on_eager,
  conditionals_on_eager_ending_in_call,
};

template <int Family, int Form, int Arity>
constexpr node_routine routine_of =
    Family == eager_nodes                  ? run_eager<Form, Arity, false>
    : Family == eager_nodes_over_terminals ? run_eager<Form, Arity, true>
    : Family == conditionals_on_eager      ? run_conditional_on_eager<Form, Arity, false>
                                           : run_conditional_on_eager<Form, Arity, true>;

using routine_row = std::array<node_routine, max_arity + 1>;

template <int Family, int Form, std::size_t... A>
constexpr routine_row routine_row_of(std::index_sequence<A...>) {
  return {nullptr, routine_of<Family, Form, static_cast<int>(A) + 1>...};
}

template <int Family, std::size_t... F>
constexpr std::array<routine_row, sizeof...(F)> routine_table(std::index_sequence<F...>) {
  return {routine_row_of<Family, eager_forms[F]>(std::make_index_sequence<max_arity>{})...};
}

template <int Family>
constexpr auto routines = routine_table<Family>(std::make_index_sequence<eager_form_count>{});

// The value a node at a cell of primitive f is known to yield, from its
// declared form; false when it is not known.
bool known_value(const function_def& f, gp_value& value) {
  switch (f.form.kind) {
    case conditional_form:
    case sensor_conditional_form:
    case sequence_form:
    case action_form:
      value = f.form.value;
      return true;
    default:
      return false;
  }
}

bool yields(const function_def& f, gp_value value) {
  gp_value known = 0;
  return known_value(f, known) && known == value;
}

// The routine of an eager node of primitive f, whose last argument is of
// primitive last.
node_routine eager_routine_of(const function_def& f, const function_def& last,
                              bool over_terminals) {
  const bool ends_in_call = f.form.kind == sequence_form && yields(last, f.form.value);
  const int form = eager_form_index(ends_in_call ? sequence_ending_in_call : f.form.kind);
  return over_terminals ? routines<eager_nodes_over_terminals>[form][f.arity]
                        : routines<eager_nodes>[form][f.arity];
}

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
        bool over_terminals = true;
        int last = end;
        for (int a = 0; a < f.arity; ++a) {
          over_terminals = over_terminals && cells[end].node->kind == normal_terminal;
          last = end;
          end = node(end);
        }
        if (f.arity < 1 || f.arity > max_arity) {
          n.run = run_in_place;
          n.cell = cells + i;
        } else {
          n.run = eager_routine_of(f, *cells[last].node, over_terminals);
          n.fused.value = f.form.value;
        }
        break;
      }
      case lazy_function:
        end = f.form.kind == conditional_form || f.form.kind == sensor_conditional_form
                  ? conditional(f, i)
                  : lazy(f, i);
        break;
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

  // The cell of each argument of the lazy node at cell i, after its skip
  // cell; returns the cell after the node's subtree.
  [[gnu::noinline]] int argument_cells(const function_def& f, int i, int* first) const {
    int end = i + 1;
    for (int a = 0; a < f.arity; ++a) {
      first[a] = end + 1;
      end += 1 + static_cast<int>(cells[end].skip);
    }
    return end;
  }

  // A lazy node at cell i: its primitive gets the argument positions.
  [[gnu::noinline]] int lazy(const function_def& f, int i) {
    int first[max_arity];
    const int end = argument_cells(f, i, first);
    call_argument* arguments = next_arguments;
    next_arguments += f.arity;
    for (int a = 0; a < f.arity; ++a) arguments[a].subtree = cells + first[a];
    nodes[i].run = run_lazy;
    nodes[i].arguments = arguments;
    return end;
  }

  // A declared conditional at cell i (its arity checked when its set was
  // built); returns the cell after it. Its arguments are not translated
  // here: they run as lazy arguments do.
  [[gnu::noinline]] int conditional(const function_def& f, int i) {
    translated_node& n = nodes[i];
    int first[max_arity];
    const int end = argument_cells(f, i, first);
    const bool on_sensor = f.form.kind == sensor_conditional_form;
    const int then_argument = on_sensor ? 0 : 1;
    n.fused.value = f.form.value;
    n.fused.then_offset = static_cast<std::int16_t>(first[then_argument] - i);
    n.fused.else_offset = static_cast<std::int16_t>(first[then_argument + 1] - i);
    const bool ends_in_call = yields(*cells[first[then_argument]].node, f.form.value) &&
                              yields(*cells[first[then_argument + 1]].node, f.form.value);
    const int terminals = (translate_if_terminal(first[then_argument]) ? then_terminal : 0) |
                          (translate_if_terminal(first[then_argument + 1]) ? else_terminal : 0);
    if (on_sensor || cells[first[0]].node->kind == normal_terminal) {
      n.code = on_sensor ? f.form.sensor : cells[first[0]].node->code;
      constexpr node_routine on_terminal[2][4] = {
          {run_conditional_on_terminal<false, 0>, run_conditional_on_terminal<false, 1>,
           run_conditional_on_terminal<false, 2>, run_conditional_on_terminal<false, 3>},
          {run_conditional_on_terminal<true, 0>, run_conditional_on_terminal<true, 1>,
           run_conditional_on_terminal<true, 2>, run_conditional_on_terminal<true, 3>}};
      n.run = on_terminal[ends_in_call][terminals];
    } else if (const node_routine on_eager = condition_over_terminals(first[0], ends_in_call)) {
      n.run = on_eager;
    } else {
      n.run = ends_in_call ? run_conditional<true> : run_conditional<false>;
    }
    return end;
  }

  // A branch that is a normal terminal (an action, most often) is translated
  // with its conditional: its node costs less to write than a first run from
  // its cell and a translation at the second.
  // Returns whether it was one.
  bool translate_if_terminal(int i) {
    const function_def& f = *cells[i].node;
    if (f.kind != normal_terminal) return false;
    translated_node& n = nodes[i];
    n.run = run_terminal;
    n.code = f.code;
    n.span = 1;
    n.stamp = stamp;
    return true;
  }

  // When the subtree at cell i is an eager node over terminals: translates
  // it and returns the routine of a conditional over it; null otherwise.
  [[gnu::noinline]] node_routine condition_over_terminals(int i, bool ends_in_call) {
    const function_def& f = *cells[i].node;
    if (f.kind != eager_function || f.arity < 1 || f.arity > max_arity) return nullptr;
    for (int a = 1; a <= f.arity; ++a)
      if (cells[i + a].node->kind != normal_terminal) return nullptr;
    node(i);
    const int form = eager_form_index(f.form.kind);
    return ends_in_call ? routines<conditionals_on_eager_ending_in_call>[form][f.arity]
                        : routines<conditionals_on_eager>[form][f.arity];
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

void open_translations(translation_store& store, int tree_count) {
  store.tree_count = tree_count;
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
    for (int t = 0; t < store.tree_count; ++t) store.trees[t] = translated_tree{};
  store.nodes_used = store.arguments_used = 0;
  store.translating = nullptr;
}

const translated_node* translate_for(eval_context& context, const tree_cell* position, int tree) {
  translation_store& store = context.translations;
  const individual* ind = store.translating;
  if (ind == nullptr || ind != context.ind || tree < 0 || tree >= context.layout.tree_count)
    return nullptr;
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
