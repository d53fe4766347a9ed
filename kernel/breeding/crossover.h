// The "crossover" breeding operator: two parents, one tree in each (both of
// the same function set, drawn by the tree weights), one point in each, and
// up to two children with the subtrees at the points swapped. A child whose
// swap would change a node's type or break a tree or individual limit is an
// unchanged copy of its parent; with "keep_trying" the points are drawn again
// until both children pass (or "num_times" attempts are used up).
#pragma once

#include "kernel/base/memory.h"
#include "kernel/breeding/operator_options.h"

namespace vorlo {

struct breed_phase;
struct selector;

struct crossover_context {
  const program_layout* layout = nullptr;  // the trees crossed follow it
  point_options options;        // keep_trying, num_times, internal, external, tree_weights
  vector<double> tree_scratch;  // per call: cumulative weights within the chosen set
  double tree_weight_total = 0.0;
  vector<double> function_set_weights;  // cumulative, in function-set order
  string select_text;                   // parent 1 (and parent 2 without "select2")
  bool select_given = false;
  vorlo::selector* selector = nullptr;
  // Parent 2's method text. Until "select2" is given, or a second "select"
  // replaces select_text, parent 2 shares select_text and its selector.
  string select2_text;
  bool select2_separate = false;
  vorlo::selector* selector2 = nullptr;
};

int parse_crossover(const char* options, const program_layout& layout, breed_phase* phase,
                    const char* parameter);

}  // namespace vorlo
