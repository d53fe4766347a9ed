// The tree interpreter: runs a subtree in place from its cells, dispatching on
// each node's kind; eval nodes call other trees of the context's individual.
// Allocates nothing.
//
// Everything one evaluation changes lives in its eval_context: the
// individual, the call state of every tree, the call depth and the
// application's own state. The function sets and tree records stay read-only
// while programs run, so evaluations in different contexts may run at the
// same time on different threads.
//
// Who calls in here, and when:
// - eval_context is made and released on the run's main thread only (it
//   takes its blocks from the counting allocator), once the function sets
//   are built and before they are freed: by the local evaluation for each
//   evaluation thread, and by applications for contexts of their own (the
//   ant's best-of-run replay).
// - evaluate_tree runs on whichever thread owns the context: a pool thread
//   during a generation's evaluation, or the main thread (evaluation on one
//   thread, migration's assembled individuals, the application's reports).
//   One thread at a time per context; any number of contexts at once. It is
//   called by the application's fitness routine with the first cell of a
//   tree of context.ind, and by lazy primitives with positions they were
//   given, always while that individual's trees stay unchanged (the
//   evaluation phase of a generation, or an application hook on the main
//   thread, never during breeding or migration).
// - Nothing here writes outside the context: no allocation, no output, no
//   random draws.
#pragma once

#include "kernel/programs/translation.h"
#include "kernel/programs/tree.h"

namespace vorlo {

struct individual;

// The call state of one tree: the argument array of the eval node calling it,
// that node's kind (0 outside any call), the tree holding that node, and the
// call state this one hides.
struct tree_call {
  const call_argument* call_arguments = nullptr;
  int arg_mode = 0;
  int caller_tree = -1;
  const tree_call* enclosing_call = nullptr;
};

// One evaluation's state. Made and released on the run's main thread (it
// owns a block from the counting allocator), after the layout is built; used
// by one thread at a time. The interpreter, the translations and the
// primitives read the layout from here.
struct eval_context {
  explicit eval_context(const program_layout& layout);
  ~eval_context();
  eval_context(const eval_context&) = delete;
  eval_context& operator=(const eval_context&) = delete;

  const program_layout& layout;
  individual* ind = nullptr;   // the individual being evaluated, set by the kernel
  tree_call* calls = nullptr;  // one per tree of the layout, owned
  int call_depth = 0;
  void* app_state = nullptr;       // the application's, made and released by its hooks
  translation_store translations;  // the trees of `ind` as they run (translation.h)

 private:
  // The contexts of different threads lie side by side in one array; this
  // keeps the fields of each off the cache lines of the next.
  [[maybe_unused]] char separation_[64] = {};
};

// The interpreter's part of evaluate_tree for a position that has no
// translated node yet.
gp_value evaluate_untranslated(eval_context& context, const tree_cell* first, int tree);

// A node is a whole number of cells wide, so the byte offset of a cell,
// scaled, is the byte offset of its node.
inline constexpr std::uintptr_t node_scale = sizeof(translated_node) / sizeof(tree_cell);
static_assert(sizeof(translated_node) == node_scale * sizeof(tree_cell));

// The node of the cell `offset` bytes into the tree's cells.
inline const translated_node& node_at(const translated_tree& t, std::uintptr_t offset) {
  return *reinterpret_cast<const translated_node*>(reinterpret_cast<const char*>(t.nodes) +
                                                   offset * node_scale);
}

// Value of the subtree at `first` evaluated in the context of tree `tree`.
// Lazy primitives call it with their context, their argument positions and
// the tree number they were given. Written here so that the look-up of a
// translated node is made in the caller: a lazy primitive's call costs one
// comparison and the call of the node's routine.
inline gp_value evaluate_tree(eval_context& context, const tree_cell* first, int tree) {
  const translated_tree& t = context.translations.trees[tree];
  const std::uintptr_t offset =
      reinterpret_cast<std::uintptr_t>(first) - reinterpret_cast<std::uintptr_t>(t.cells);
  if (offset < t.cell_bytes) {
    return run_node(context, context.translations.stamp, node_at(t, offset), tree);
  }
  return evaluate_untranslated(context, first, tree);
}

}  // namespace vorlo
