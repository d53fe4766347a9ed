// Point choice, limits and retries of crossover and mutation.
#include "kernel/breeding/point_choice.h"

#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/walkers.h"
#include "kernel/services/output.h"
#include "kernel/services/random.h"

namespace vorlo {

bool may_retry(const point_options& options, int attempts) {
  if (!options.keep_trying) return false;
  int limit = options.num_times == 0 ? unlimited_attempts_cap : options.num_times;
  return attempts < limit;
}

int first_above(const double* cumulative, int count, double x) {
  int k = 0;
  while (k < count - 1 && !(cumulative[k] > x)) ++k;
  return k;
}

point_tree make_point_tree(const tree& t, const point_options& options) {
  double point_weight = options.internal + options.external;
  return point_tree{t.cells, t.node_count, t.node_count == 1 || point_weight == 0.0};
}

const tree_cell* draw_point(point_tree& t, const point_options& options, int& depth) {
  if (t.any) return nth_node(t.cells, random_int(run_random, t.nodes), &depth);
  double x = random_double(run_random) * (options.internal + options.external);
  if (x < options.internal) {
    if (t.functions < 0) t.functions = count_functions(t.cells);
    return nth_function(t.cells, random_int(run_random, t.functions), &depth);
  }
  if (t.terminals < 0) t.terminals = count_terminals(t.cells);
  return nth_terminal(t.cells, random_int(run_random, t.terminals), &depth);
}

bool breaks_individual_limit(const individual& parent, int tree_number, int size) {
  if (individual_max_nodes < 0) return false;
  int total = size;
  for (int t = 0; t < tree_count; ++t)
    if (t != tree_number) total += parent.trees[t].node_count;
  return total > individual_max_nodes;
}

void write_child(population* new_pop, const individual& parent, int tree_number,
                 const tree_cell* point, const tree_cell* replacement, int nodes,
                 const char* botched_message) {
  individual& child = new_pop->individuals[new_pop->next];
  duplicate_individual(child, parent);
  if (replacement != nullptr) {
    int replaced = 0;
    copy_with_replacement(0, parent.trees[tree_number].cells, &point, &replacement, 1, &replaced);
    if (replaced != 1) signal_error(msg_fatal, "%s", botched_message);
    free_tree(child.trees[tree_number]);
    tree_from_space_of(0, nodes, child.trees[tree_number]);
    child.needs_evaluation = 1;
    child.flags = 0;
  }
  new_pop->next += 1;
}

}  // namespace vorlo
