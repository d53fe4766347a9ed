// The "mutation" breeding operator: one parent, one tree drawn by the tree
// weights, one point in it, and one child in which the subtree at the point
// is replaced by a new random subtree of the point's type. A child that would
// break a tree or individual limit (or whose subtree cannot be generated) is
// an unchanged copy of its parent; with "keep_trying" the point and subtree
// are drawn again until the child passes (or "num_times" attempts are used up).
#pragma once

#include "kernel/base/memory.h"
#include "kernel/breeding/operator_options.h"
#include "kernel/programs/generate.h"

namespace vorlo {

struct breed_phase;
struct selector;

struct mutation_context {
  const program_layout* layout = nullptr;  // the trees mutated follow it
  point_options options;           // keep_trying, num_times, internal, external, tree weights
  vector<double> tree_cumulative;  // running sums of the tree weights
  double tree_weight_total = 0.0;
  string select_text;
  bool select_given = false;
  vorlo::selector* selector = nullptr;
  int generation_method = generate_half_and_half;
  int depth_min = -1;
  int depth_max = -1;
};

int parse_mutation(const char* options, const program_layout& layout, breed_phase* phase,
                   const char* parameter);

}  // namespace vorlo
