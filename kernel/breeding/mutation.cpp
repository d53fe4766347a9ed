// Mutation: a random subtree grown in place of a chosen point, with its
// option parser.
#include "kernel/breeding/mutation.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "kernel/breeding/breeding.h"
#include "kernel/breeding/point_choice.h"
#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/generate.h"
#include "kernel/programs/walkers.h"
#include "kernel/selection/selection.h"
#include "kernel/services/random.h"
#include "kernel/services/text_codec.h"

namespace vorlo {

namespace {

constexpr int subtree_space = 1;
constexpr int default_depth_min = 0;
constexpr int default_depth_max = 4;

mutation_context& context_of(void* context) { return *static_cast<mutation_context*>(context); }

// Grows a subtree of `type` and depth `depth` from function set `set_number`
// into the subtree space; false when the set cannot build one.
bool grow_subtree(const mutation_context& c, program_storage& storage, int depth, int set_number,
                  int type) {
  bool grow = c.generation_method == generate_by_grow;
  // Below 0.5 grows here, while the initial generation's coin reads below 0.5
  // as full: either way each method gets half the draws, and each coin keeps
  // its own side so that a seed gives the same subtrees as it always has.
  if (c.generation_method == generate_half_and_half) grow = random_double(run_random) < 0.5;
  const function_set& set = c.layout->sets[set_number];
  generation_space& space = storage.spaces[subtree_space];
  int failed = grow ? generate_grow(space, storage.constants, depth, set, type)
                    : generate_full(space, storage.constants, depth, set, type);
  return failed == 0;
}

struct mutation_choice {
  point_tree target;
  subtree_change change;
  bool reject;
};

// Draws point, depth and subtree, retrying as the options allow. The
// accepted subtree is left in the subtree space.
void choose_mutation(const mutation_context& c, program_storage& storage, const individual& parent,
                     int t, mutation_choice& result) {
  make_point_tree(result.target, *c.layout, parent, t, c.options);
  int function_set = c.layout->trees[t].function_set;
  subtree_change& change = result.change;
  change.parent_tree = &result.target;
  for (int attempts = 1;; ++attempts) {
    change.point = draw_point(result.target, c.options, change.point_depth);
    result.reject = false;
    reset_space(storage.spaces[subtree_space]);
    int depth = random_int(run_random, c.depth_max - c.depth_min + 1) + c.depth_min;
    if (!grow_subtree(c, storage, depth, function_set, change.point->node->return_type)) {
      result.reject = true;
      if (may_retry(c.options, attempts)) continue;
      return;
    }
    change.replacement = storage.spaces[subtree_space].cells;
    change.inserted = measure_subtree(change.replacement);
    change.removed = measure_subtree(change.point);
    result.reject = breaks_tree_limits(change);
    if (result.reject && may_retry(c.options, attempts)) continue;
    if (c.layout->individual_max_nodes >= 0) {
      result.reject |= breaks_individual_limit(parent, change);
      if (result.reject && may_retry(c.options, attempts)) continue;
    }
    return;
  }
}

void mutate(population* old_pop, population* new_pop, void* context, program_storage& storage) {
  mutation_context& c = context_of(context);
  double x = random_double(run_random) * c.tree_weight_total;
  int t = first_above(c.tree_cumulative.data(), c.layout->tree_count, x);
  const individual& parent = old_pop->individuals[c.selector->pick(c.selector)];

  mutation_choice choice;
  choose_mutation(c, storage, parent, t, choice);
  write_child(storage.spaces[0], new_pop, parent, choice.target,
              choice.reject ? nullptr : &choice.change, "botched mutation:  this can't happen.");
}

void read_method(option_reader& reader, const char* value, mutation_context& c) {
  generation_method method = generate_half_and_half;
  if (find_generation_method(value, &method))
    c.generation_method = method;
  else
    reader.error("\"%s\" is not a known generation method.", value);
}

// "N" (both bounds N) or "N-M".
void read_depth(option_reader& reader, const char* value, mutation_context& c) {
  std::int64_t low = 0;
  std::int64_t high = 0;
  if (!read_decimal_range(value, required_decimal, INT_MIN, INT_MAX, &low, &high)) {
    reader.error("malformed depth string \"%s\".", value);
    return;
  }
  c.depth_min = static_cast<int>(low);
  c.depth_max = static_cast<int>(high);
}

void finish_depth_range(option_reader& reader, mutation_context& c) {
  if (c.depth_min == -1 && c.depth_max == -1) {
    c.depth_min = default_depth_min;
    c.depth_max = default_depth_max;
  }
  // A range of INT_MAX + 1 depths could not be drawn from.
  bool too_wide = c.depth_min == 0 && c.depth_max == INT_MAX;
  if (c.depth_min < 0 || c.depth_max < 0 || c.depth_max < c.depth_min || too_wide)
    reader.error("bad depth range.\n");
}

void accumulate_tree_weights(mutation_context& c) {
  c.tree_cumulative = c.options.tree_weights;
  for (int t = 1; t < c.layout->tree_count; ++t) c.tree_cumulative[t] += c.tree_cumulative[t - 1];
}

}  // namespace

int parse_mutation(const char* options, const program_layout& layout, breed_phase* phase,
                   const char* parameter) {
  auto* c =
      install_operator<mutation_context>(phase, layout, start_parent_selector<mutation_context>,
                                         end_parent_selector<mutation_context>, mutate);
  init_point_options(c->options, layout);

  option_reader reader("mutation", options, parameter);
  read_options(reader, &c->options, [&](const char* name, const char* value) {
    if (std::strcmp(name, "select") == 0) {
      read_method_text(reader, value, c->select_text);
      c->select_given = true;
    } else if (std::strcmp(name, "method") == 0) {
      read_method(reader, value, *c);
    } else if (std::strcmp(name, "depth") == 0) {
      read_depth(reader, value, *c);
    } else {
      return false;
    }
    return true;
  });

  c->tree_weight_total = finish_point_options(c->options);
  if (!c->select_given) reader.error("no selection method specified.");
  finish_depth_range(reader, *c);
  accumulate_tree_weights(*c);
  return reader.errors();
}

}  // namespace vorlo
