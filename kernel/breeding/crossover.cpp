// Crossover: subtree exchange between two parents, with its option parser.
#include "kernel/breeding/crossover.h"

#include <cstring>

#include "kernel/breeding/breeding.h"
#include "kernel/breeding/point_choice.h"
#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/walkers.h"
#include "kernel/selection/selection.h"
#include "kernel/services/random.h"

namespace vorlo {

namespace {

// Breeds by exchanging subtrees between two selected parents. parse_crossover fills a
// crossover_context once; then in each generation start_crossover makes the selectors, cross runs
// for the slots given to its phase, and end_crossover ends the selectors. cross draws a function
// set and two trees that use it, picks the parents, has choose_points settle the exchange and
// writes one or two children. The context's tree_scratch is working space that each call to cross
// overwrites.
crossover_context& context_of(void* context) { return *static_cast<crossover_context*>(context); }

void start_crossover(population* old_pop, void* context, selection_state& selection) {
  crossover_context& c = context_of(context);
  c.selector = create_selector(c.select_text.c_str(), old_pop, selection);
  // Without a separate second method both pointers name one selector, which is why end_crossover
  // ends the second only when select2_separate is set.
  c.selector2 =
      c.select2_separate ? create_selector(c.select2_text.c_str(), old_pop, selection) : c.selector;
}

void end_crossover(void* context) {
  crossover_context& c = context_of(context);
  end_selector(c.selector);
  if (c.select2_separate) end_selector(c.selector2);
  c.selector = c.selector2 = nullptr;
}

// Draws a function set by its share of the tree weights, then fills
// tree_scratch with the cumulative weights of that set's trees and returns
// their sum.
double weigh_trees_of_drawn_set(crossover_context& c) {
  const program_layout& layout = *c.layout;
  double x = random_double(run_random) * c.tree_weight_total;
  int set = first_above(c.function_set_weights.data(), layout.set_count, x);
  double running = 0.0;
  for (int t = 0; t < layout.tree_count; ++t) {
    // Trees of other sets repeat the running sum and so get a band of zero width. With trees on
    // sets 0, 1, 0, weights 2, 3, 1 and set 0 drawn, tree_scratch becomes 2, 2, 3 and the result
    // is 3.
    if (layout.trees[t].function_set == set) running += c.options.tree_weights[t];
    c.tree_scratch[t] = running;
  }
  return running;
}

// Needs tree_scratch as weigh_trees_of_drawn_set left it, and that call's result as total. cross
// draws twice from the same sums, so both trees share a function set but may have different
// indexes.
int draw_tree(const crossover_context& c, double total) {
  return first_above(c.tree_scratch.data(), c.layout->tree_count,
                     random_double(run_random) * total);
}

// The two changes: tree t1 of parent 1 takes the subtree at point2 in
// place of the one at point1, and tree t2 of parent 2 the other way round.
struct crossover_points {
  point_tree tree1;
  point_tree tree2;
  subtree_change change1;
  subtree_change change2;
  bool reject1;
  bool reject2;
};

// Draws the two points, retrying as the options allow, and decides which
// child may be changed.
void choose_points(const crossover_context& c, const individual& parent1, int t1,
                   const individual& parent2, int t2, crossover_points& result) {
  const point_options& options = c.options;
  make_point_tree(result.tree1, *c.layout, parent1, t1, options);
  make_point_tree(result.tree2, *c.layout, parent2, t2, options);
  subtree_change& c1 = result.change1;
  subtree_change& c2 = result.change2;
  // The changes keep the addresses of trees inside result, so result must stay in place for as
  // long as they are used.
  c1.parent_tree = &result.tree1;
  c2.parent_tree = &result.tree2;
  for (int attempts = 1;; ++attempts) {
    c1.point = draw_point(result.tree1, options, c1.point_depth);
    c2.point = draw_point(result.tree2, options, c2.point_depth);
    // Cleared on each pass so that a rejection from an earlier attempt does not stick.
    result.reject1 = result.reject2 = false;
    // Subtrees can trade places only if they return the same type. When no retry is left both
    // children are rejected, and this return skips filling in the sizes and replacements, so a
    // rejected change must not be applied.
    if (c1.point->node->return_type != c2.point->node->return_type) {
      result.reject1 = result.reject2 = true;
      if (may_retry(options, attempts)) continue;
      return;
    }
    // What one tree loses the other gains, so two measurements serve both changes. Trading a
    // 3-node subtree for a 7-node one makes tree 1 grow by 4 nodes and tree 2 shrink by 4.
    c1.removed = c2.inserted = measure_subtree(c1.point);
    c2.removed = c1.inserted = measure_subtree(c2.point);
    c1.replacement = c2.point;
    c2.replacement = c1.point;
    // Each child is judged by itself: once retries run out, one may be changed while the other is
    // rejected.
    result.reject1 = breaks_tree_limits(c1);
    if (result.reject1 && may_retry(options, attempts)) continue;
    result.reject2 = breaks_tree_limits(c2);
    if (result.reject2 && may_retry(options, attempts)) continue;
    // A negative individual_max_nodes turns this limit off. The flags are combined with |= so that
    // a rejection by the tree limits is kept.
    if (c.layout->individual_max_nodes >= 0) {
      result.reject1 |= breaks_individual_limit(parent1, c1);
      result.reject2 |= breaks_individual_limit(parent2, c2);
      if ((result.reject1 || result.reject2) && may_retry(options, attempts)) continue;
    }
    return;
  }
}

void cross(population* old_pop, population* new_pop, void* context, program_storage& storage) {
  crossover_context& c = context_of(context);
  double set_total = weigh_trees_of_drawn_set(c);
  int t1 = draw_tree(c, set_total);
  int t2 = draw_tree(c, set_total);
  const individual& parent1 = old_pop->individuals[c.selector->pick(c.selector)];
  const individual& parent2 = old_pop->individuals[c.selector2->pick(c.selector2)];

  crossover_points points;
  choose_points(c, parent1, t1, parent2, t2, points);
  write_child(storage.spaces[0], new_pop, parent1, points.tree1,
              points.reject1 ? nullptr : &points.change1, "botched crossover:  this can't happen");
  // The first child may have taken the last slot; the second is then dropped so that next never
  // passes size.
  if (new_pop->next < new_pop->size)
    write_child(storage.spaces[0], new_pop, parent2, points.tree2,
                points.reject2 ? nullptr : &points.change2, "bad crossover:  this can't happen");
}

// "select" replaces select_text; parent 2 keeps the text it shared so far.
void read_select(option_reader& reader, const char* value, crossover_context& c) {
  // Given "select" as A and then as B, A moves to select2_text and B becomes select_text; a third
  // replaces select_text only. If "select2" came earlier, nothing moves.
  if (c.select_given && !c.select2_separate) {
    c.select2_text = std::move(c.select_text);
    c.select2_separate = true;
  }
  read_method_text(reader, value, c.select_text);
  c.select_given = true;
}

void read_select2(option_reader& reader, const char* value, crossover_context& c) {
  read_method_text(reader, value, c.select2_text);
  c.select2_separate = true;
}

// Cumulative weight of each function set over the trees that use it.
void weigh_function_sets(crossover_context& c) {
  const program_layout& layout = *c.layout;
  c.function_set_weights.assign(layout.set_count, 0.0);
  for (int t = 0; t < layout.tree_count; ++t)
    c.function_set_weights[layout.trees[t].function_set] += c.options.tree_weights[t];
  // Turns the sums per set into running sums. Trees on sets 0, 1, 0 with weights 2, 3, 1 give 3, 3
  // and then 3, 6.
  for (int f = 1; f < layout.set_count; ++f)
    c.function_set_weights[f] += c.function_set_weights[f - 1];
}

}  // namespace

int parse_crossover(const char* options, const program_layout& layout, breed_phase* phase,
                    const char* parameter) {
  auto* c =
      install_operator<crossover_context>(phase, layout, start_crossover, end_crossover, cross);
  init_point_options(c->options, layout);
  // Sized once here, because weigh_trees_of_drawn_set writes by index and does not grow it.
  c->tree_scratch.assign(layout.tree_count, 0.0);

  option_reader reader("crossover", options, parameter);
  read_options(reader, &c->options, [&](const char* name, const char* value) {
    if (std::strcmp(name, "select") == 0)
      read_select(reader, value, *c);
    else if (std::strcmp(name, "select2") == 0)
      read_select2(reader, value, *c);
    else
      return false;
    return true;
  });

  c->tree_weight_total = finish_point_options(c->options);
  if (!c->select_given) reader.error("no selection method specified.");
  // Reads the tree weights, so it has to follow the reading of the options.
  weigh_function_sets(*c);
  // read_phase_operator adds this count to its tally, so the remaining phases are still read
  // before build_breed_table ends the run.
  return reader.errors();
}

}  // namespace vorlo
