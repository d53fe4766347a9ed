// The tree interpreter. It runs a subtree in place from its cells: eager
// nodes evaluate their arguments first, lazy nodes hand their argument
// subtrees to the primitive, and eval nodes run another tree of the current
// individual with the call state of that tree saved and restored around the
// call, so trees may call each other and themselves. Nothing is allocated.
#include "kernel/programs/interpreter.h"

#include "kernel/population/population.h"
#include "kernel/programs/erc.h"

namespace vorlo {

// The call state of a tree that a newer call of the same tree hides.
struct tree_call {
  const call_argument* call_arguments;
  int arg_mode;
  int caller_tree;
  const tree_call* enclosing_call;
};

namespace {

// Evolved trees that call themselves often never stop; a call nested deeper
// than this yields 0 instead of exhausting the stack.
constexpr int max_call_depth = 1000;

const individual* current_individual = nullptr;
int call_depth = 0;

// A node's value and the cell after its subtree. Returned in registers, so
// the cursor never goes through memory between nodes.
struct evaluation {
  gp_value value;
  const tree_cell* next;
};

// The node kinds other than normal terminals, each with `cursor` at the cell
// after the node. Kept apart so that every kind pays only for its own set-up.
evaluation evaluate_eager_function(const function_def& f, const tree_cell* cursor, int context);
evaluation evaluate_lazy_function(const function_def& f, const tree_cell* cursor, int context);
evaluation evaluate_other_node(const function_def& f, const tree_cell* cursor, int context);

inline evaluation evaluate_node(const tree_cell* cursor, int context) {
  const function_def& f = *cursor->node;
  switch (f.kind) {
    case normal_terminal:
      return {f.code(context, nullptr), cursor + 1};
    case eager_function:
      return evaluate_eager_function(f, cursor + 1, context);
    case lazy_function:
      return evaluate_lazy_function(f, cursor + 1, context);
    default:
      return evaluate_other_node(f, cursor + 1, context);
  }
}

const tree_cell* evaluate_arguments(const tree_cell* cursor, int arity, int context,
                                    call_argument* args) {
  for (int i = 0; i < arity; ++i) {
    const evaluation e = evaluate_node(cursor, context);
    args[i].value = e.value;
    cursor = e.next;
  }
  return cursor;
}

const tree_cell* collect_subtrees(const tree_cell* cursor, int arity, call_argument* args) {
  for (int i = 0; i < arity; ++i) {
    const std::intptr_t skip = cursor->skip;
    ++cursor;
    args[i].subtree = cursor;
    cursor += skip;
  }
  return cursor;
}

tree_call call_state(const tree_spec& s) {
  return {s.call_arguments, s.arg_mode, s.caller_tree, s.enclosing_call};
}

void install_call_state(tree_spec& s, const tree_call& call) {
  s.call_arguments = call.call_arguments;
  s.arg_mode = call.arg_mode;
  s.caller_tree = call.caller_tree;
  s.enclosing_call = call.enclosing_call;
}

gp_value call_tree(int called, const call_argument* args, int mode, int caller) {
  if (current_individual == nullptr || call_depth >= max_call_depth) return 0;
  const tree_cell* cells = current_individual->trees[called].cells;
  if (cells == nullptr) return 0;
  tree_spec& s = tree_specs[called];
  const tree_call saved = call_state(s);
  install_call_state(s, {args, mode, caller, &saved});
  ++call_depth;
  const gp_value value = evaluate_node(cells, called).value;
  --call_depth;
  install_call_state(s, saved);
  return value;
}

// An argument passed by subtree runs in its caller's context. The caller may
// be this same tree (a self-call), so the call state of the tree goes back to
// what it was before this call while the argument runs: argument terminals in
// the subtree then read the caller's own arguments.
gp_value lazy_argument(tree_spec& s, const tree_cell* subtree) {
  const tree_call current = call_state(s);
  if (current.enclosing_call != nullptr) install_call_state(s, *current.enclosing_call);
  const gp_value value = evaluate_tree(subtree, current.caller_tree);
  install_call_state(s, current);
  return value;
}

// Arguments outside the calling node's arity, and argument terminals reached
// outside any call, yield 0.
gp_value argument_value(int number, int context) {
  tree_spec& s = tree_specs[context];
  if (number < 0 || number >= function_sets[s.function_set].argument_count) return 0;
  switch (s.arg_mode) {
    case eager_eval:
      return s.call_arguments[number].value;
    case lazy_eval:
      return lazy_argument(s, s.call_arguments[number].subtree);
    default:
      return 0;
  }
}

[[gnu::noinline]] evaluation evaluate_eager_function(const function_def& f,
                                                     const tree_cell* cursor, int context) {
  call_argument args[max_arity];
  cursor = evaluate_arguments(cursor, f.arity, context, args);
  return {f.code(context, args), cursor};
}

[[gnu::noinline]] evaluation evaluate_lazy_function(const function_def& f,
                                                    const tree_cell* cursor, int context) {
  call_argument args[max_arity];
  cursor = collect_subtrees(cursor, f.arity, args);
  return {f.code(context, args), cursor};
}

[[gnu::noinline]] evaluation evaluate_other_node(const function_def& f, const tree_cell* cursor,
                                                 int context) {
  call_argument args[max_arity];
  switch (f.kind) {
    case erc_terminal:
      return {cursor->constant->erc_value, cursor + 1};
    case argument_terminal:
      return {argument_value(f.evaltree, context), cursor};
    case eager_eval:
      cursor = evaluate_arguments(cursor, f.arity, context, args);
      return {call_tree(f.evaltree, args, eager_eval, context), cursor};
    case lazy_eval:
      cursor = collect_subtrees(cursor, f.arity, args);
      return {call_tree(f.evaltree, args, lazy_eval, context), cursor};
    case argless_eval:
      return {call_tree(f.evaltree, nullptr, argless_eval, context), cursor};
    default:
      return {f.code(context, nullptr), cursor};
  }
}

}  // namespace

void set_current_individual(const individual* ind) { current_individual = ind; }

gp_value evaluate_tree(const tree_cell* first, int tree) { return evaluate_node(first, tree).value; }

}  // namespace vorlo
