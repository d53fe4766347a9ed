// The tree interpreter. It runs a subtree in place from its cells: eager
// nodes evaluate their arguments first, lazy nodes hand their argument
// subtrees to the primitive, and eval nodes run another tree of the context's
// individual with the call state of that tree saved and restored around the
// call, so trees may call each other and themselves. Nothing is allocated
// while programs run; all state is the context's.
#include "kernel/programs/interpreter.h"

#include "kernel/base/memory.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/individual.h"

namespace vorlo {

namespace {

// Evolved trees that call themselves often never stop; a call nested deeper
// than this yields 0 instead of exhausting the stack.
constexpr int max_call_depth = 1000;

// A node's value and the cell after its subtree. Returned in registers, so
// the cursor never goes through memory between nodes.
struct evaluation {
  gp_value value;
  const tree_cell* next;
};

// The node kinds other than normal terminals, each with `cursor` at the cell
// after the node. Kept apart so that every kind pays only for its own set-up.
evaluation evaluate_eager_function(eval_context& c, const function_def& f, const tree_cell* cursor,
                                   int context);
evaluation evaluate_lazy_function(eval_context& c, const function_def& f, const tree_cell* cursor,
                                  int context);
evaluation evaluate_other_node(eval_context& c, const function_def& f, const tree_cell* cursor,
                               int context);

inline evaluation evaluate_node(eval_context& c, const tree_cell* cursor, int context) {
  const function_def& f = *cursor->node;
  switch (f.kind) {
    case normal_terminal:
      return {f.code(c, context, nullptr), cursor + 1};
    case eager_function:
      return evaluate_eager_function(c, f, cursor + 1, context);
    case lazy_function:
      return evaluate_lazy_function(c, f, cursor + 1, context);
    default:
      return evaluate_other_node(c, f, cursor + 1, context);
  }
}

const tree_cell* evaluate_arguments(eval_context& c, const tree_cell* cursor, int arity,
                                    int context, call_argument* args) {
  for (int i = 0; i < arity; ++i) {
    const evaluation e = evaluate_node(c, cursor, context);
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

gp_value call_tree(eval_context& c, int called, const call_argument* args, int mode, int caller) {
  if (c.ind == nullptr || c.call_depth >= max_call_depth) return 0;
  const tree_cell* cells = c.ind->trees[called].cells;
  if (cells == nullptr) return 0;
  tree_call& s = c.calls[called];
  const tree_call saved = s;
  s = {args, mode, caller, &saved};
  ++c.call_depth;
  const gp_value value = evaluate_tree(c, cells, called);
  --c.call_depth;
  s = saved;
  return value;
}

// An argument passed by subtree runs in its caller's context. The caller may
// be this same tree (a self-call), so the call state of the tree goes back to
// what it was before this call while the argument runs: argument terminals in
// the subtree then read the caller's own arguments.
gp_value lazy_argument(eval_context& c, tree_call& s, const tree_cell* subtree) {
  const tree_call current = s;
  if (current.enclosing_call != nullptr) s = *current.enclosing_call;
  const gp_value value = evaluate_tree(c, subtree, current.caller_tree);
  s = current;
  return value;
}

// Arguments outside the calling node's arity, and argument terminals reached
// outside any call, yield 0.
gp_value argument_value(eval_context& c, int number, int context) {
  const program_layout& layout = c.layout;
  if (number < 0 || number >= layout.sets[layout.trees[context].function_set].argument_count)
    return 0;
  tree_call& s = c.calls[context];
  switch (s.arg_mode) {
    case eager_eval:
      return s.call_arguments[number].value;
    case lazy_eval:
      return lazy_argument(c, s, s.call_arguments[number].subtree);
    default:
      return 0;
  }
}

[[gnu::noinline]] evaluation evaluate_eager_function(eval_context& c, const function_def& f,
                                                     const tree_cell* cursor, int context) {
  call_argument args[max_arity];
  cursor = evaluate_arguments(c, cursor, f.arity, context, args);
  return {f.code(c, context, args), cursor};
}

// A declared conditional (function_sets.h) runs as its form here too, so
// that a condition that is a terminal is called directly rather than looked
// up as a position; its branch still goes through evaluate_tree, which
// translates it when it runs again.
gp_value run_conditional_form(eval_context& c, const function_def& f, const call_argument* args,
                              int context) {
  int branch = 0;
  if (f.form.kind == sensor_conditional_form) {
    branch = f.form.sensor(c, context, nullptr) != 0 ? 0 : 1;
  } else {
    const function_def& condition = *args[0].subtree->node;
    const gp_value value = condition.kind == normal_terminal
                               ? condition.code(c, context, nullptr)
                               : evaluate_tree(c, args[0].subtree, context);
    branch = value != 0 ? 1 : 2;
  }
  evaluate_tree(c, args[branch].subtree, context);
  return f.form.value;
}

[[gnu::noinline]] evaluation evaluate_lazy_function(eval_context& c, const function_def& f,
                                                    const tree_cell* cursor, int context) {
  call_argument args[max_arity];
  cursor = collect_subtrees(cursor, f.arity, args);
  if (f.form.kind == conditional_form || f.form.kind == sensor_conditional_form)
    return {run_conditional_form(c, f, args, context), cursor};
  return {f.code(c, context, args), cursor};
}

[[gnu::noinline]] evaluation evaluate_other_node(eval_context& c, const function_def& f,
                                                 const tree_cell* cursor, int context) {
  call_argument args[max_arity];
  switch (f.kind) {
    case erc_terminal:
      return {cursor->constant->erc_value, cursor + 1};
    case argument_terminal:
      return {argument_value(c, f.evaltree, context), cursor};
    case eager_eval:
      cursor = evaluate_arguments(c, cursor, f.arity, context, args);
      return {call_tree(c, f.evaltree, args, eager_eval, context), cursor};
    case lazy_eval:
      cursor = collect_subtrees(cursor, f.arity, args);
      return {call_tree(c, f.evaltree, args, lazy_eval, context), cursor};
    case argless_eval:
      return {call_tree(c, f.evaltree, nullptr, argless_eval, context), cursor};
    default:
      return {f.code(c, context, nullptr), cursor};
  }
}

}  // namespace

eval_context::eval_context(const program_layout& layout)
    : layout(layout),
      calls(static_cast<tree_call*>(
          mem_alloc(sizeof(tree_call) * static_cast<std::size_t>(layout.tree_count)))) {
  for (int t = 0; t < layout.tree_count; ++t) new (&calls[t]) tree_call();
  open_translations(translations, layout.tree_count);
}

eval_context::~eval_context() {
  close_translations(translations);
  mem_free(calls);
}

gp_value evaluate_in_place(eval_context& context, const tree_cell* node, int tree) {
  return evaluate_node(context, node, tree).value;
}

gp_value evaluate_untranslated(eval_context& context, const tree_cell* first, int tree) {
  if (const translated_node* n = translate_for(context, first, tree))
    return run_node(context, context.translations.stamp, *n, tree);
  return evaluate_node(context, first, tree).value;
}

}  // namespace vorlo
