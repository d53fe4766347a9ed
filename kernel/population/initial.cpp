// Initial populations: reads the per-tree depth ranges, methods and
// replacement files once, then fills every subpopulation tree by tree. The
// order of random draws is fixed: per tree attempt the depth, then (for
// half_and_half) the method, then the generator's own draws.
#include "kernel/population/initial.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "kernel/base/memory.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/generate.h"
#include "kernel/programs/tree.h"
#include "kernel/programs/tree_text.h"
#include "kernel/programs/walkers.h"
#include "kernel/services/input_kind.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"
#include "kernel/services/text_codec.h"
#include "kernel/services/text_format.h"

namespace vorlo {

namespace {

// Reads "init.tree[%d].<key>", else "init.<key>"; `found` receives the name
// read last.
const char* per_tree_parameter(int t, const char* key, string& found) {
  found = format_text("init.tree[%d].%s", t, key);
  const char* value = get_parameter(found.c_str());
  if (value != nullptr) return value;
  found = format_text("init.%s", key);
  return get_parameter(found.c_str());
}

const char* per_tree_parameter(int t, const char* key) {
  string found;
  return per_tree_parameter(t, key, found);
}

// The parameter that set tree t's depth limit: its own, or "max_depth" when
// that one is smaller or the tree has none.
string depth_limit_parameter(int t, const tree_spec& info) {
  string name = format_text("tree[%d].max_depth", t);
  const char* own = get_parameter(name.c_str());
  if (own == nullptr || text_to_int(own) != info.max_depth) name = "max_depth";
  return name;
}

// Generated trees are held to the depth limit, so a range that starts beyond
// it would have every attempt build a tree deeper than allowed (a full tree
// of depth 20 has billions of nodes) before it is rejected. A range that only
// reaches beyond the limit keeps its draws; the deeper trees are rejected.
void check_depth_within_limit(int t, const tree_spec& info, const tree_init& how) {
  const int limit = info.max_depth;
  if (how.method == init_load || limit == -1 || how.min_depth <= limit) return;
  string depth;
  per_tree_parameter(t, "depth", depth);
  fatal_error(
      "tree %d (\"%s\"): \"%s\" starts at depth %d, beyond the limit of %d that \"%s\" "
      "sets; no tree of that depth could be kept.",
      t, info.name, depth.c_str(), how.min_depth, limit, depth_limit_parameter(t, info).c_str());
}

// "min-max" or a single number, each read by the standard conversion of
// settings (so a missing number counts as 0). Negative depths are refused
// with the malformed message too: no generator can build a tree of negative
// depth.
void read_depth_range(int t, int& min_depth, int& max_depth) {
  const char* text = per_tree_parameter(t, "depth");
  if (text == nullptr) fatal_error("\"init.tree[%d].depth\" must be specified.", t);
  std::int64_t low = 0;
  std::int64_t high = 0;
  if (!read_decimal_range(text, setting_decimal, INT64_MIN, INT64_MAX, &low, &high) || low < 0 ||
      low > high || high >= INT_MAX)
    fatal_error("\"init.tree[%d].depth\" is malformed.", t);
  min_depth = static_cast<int>(low);
  max_depth = static_cast<int>(high);
}

init_method read_method(int t) {
  const char* text = per_tree_parameter(t, "method");
  if (text == nullptr) fatal_error("\"init.tree[%d].method\" must be set.", t);
  if (std::strcmp(text, "load") == 0) return init_load;
  generation_method method = generate_half_and_half;
  if (find_generation_method(text, &method)) return static_cast<init_method>(method);
  fatal_error("\"init.tree[%d].method\": \"%s\" is not a known generation method.", t, text);
}

// Opens the replacement file of every tree that names one.
void open_replacement_files(vector<tree_init>& plan) {
  for (int t = 0; t < static_cast<int>(plan.size()); ++t) {
    const char* file_name = get_parameter(format_text("tree-replace[%d]", t).c_str());
    if (file_name == nullptr) continue;
    plan[t].file_name = file_name;
    // Devices are not files of trees: the search for a tree's "(" would never
    // reach the end of one such as /dev/zero.
    plan[t].file =
        kind_of_input(file_name) != input_kind::device ? std::fopen(file_name, "r") : nullptr;
    if (plan[t].file == nullptr) fatal_error("Unable to open file %s\n", file_name);
  }
}

// The plan of every tree, with the replacement files it opened, which are
// closed when it goes (also when a fatal error ends the run while it is
// read or used).
struct tree_plan {
  vector<tree_init> trees;
  explicit tree_plan(int tree_count) : trees(static_cast<std::size_t>(tree_count)) {}
  tree_plan(const tree_plan&) = delete;
  tree_plan& operator=(const tree_plan&) = delete;
  ~tree_plan() {
    for (tree_init& p : trees)
      if (p.file != nullptr) std::fclose(p.file);
  }
};

void read_tree_plan(const program_layout& layout, vector<tree_init>& plan) {
  open_replacement_files(plan);
  for (int t = 0; t < layout.tree_count; ++t) {
    read_depth_range(t, plan[t].min_depth, plan[t].max_depth);
    plan[t].method = read_method(t);
    if (plan[t].method == init_load && plan[t].file == nullptr)
      fatal_error("tree %d uses method \"load\" but \"tree-replace[%d]\" is not set.", t, t);
    check_depth_within_limit(t, layout.trees[t], plan[t]);
  }
}

// Parameter `name` as a decimal integer of at least 1; anything else is
// fatal, naming the text.
int positive_count(const char* name) {
  const char* text = get_parameter(name);
  if (text == nullptr) text = "";
  int n = text_to_int(text);
  if (n <= 0) fatal_error("\"%s\" is not a valid value for \"%s\".", text, name);
  return n;
}

// One attempt at tree t in generation space 0, with its figures in
// `figures`. False when the generator failed or the tree breaks the tree's
// limits.
bool generate_tree(const program_layout& layout, program_storage& storage, int t,
                   const tree_init& how, char* token, tree_figures& figures) {
  generation_space& space = storage.spaces[0];
  int depth = how.min_depth + random_int(run_random, how.max_depth - how.min_depth + 1);
  reset_space(space);
  const tree_spec& info = layout.trees[t];
  const function_set& set = layout.sets[info.function_set];
  int failed = 0;
  switch (how.method) {
    case init_full:
      failed = generate_full(space, storage.constants, depth, set, info.return_type);
      break;
    case init_grow:
      failed = generate_grow(space, storage.constants, depth, set, info.return_type);
      break;
    case init_half_and_half:
      // Below 0.5 builds full here, while mutation's coin reads below 0.5 as
      // grow: either way each method gets half the draws, and each coin keeps
      // its own side so that a seed gives the same trees as it always has.
      failed = random_double(run_random) < 0.5
                   ? generate_full(space, storage.constants, depth, set, info.return_type)
                   : generate_grow(space, storage.constants, depth, set, info.return_type);
      break;
    case init_load:
      reset_space(space);
      read_saved_tree(layout, space, how.file, how.file_name, t, token, load_token_length, true);
      break;
  }
  if (failed != 0) return false;
  figures = measure_subtree(space.cells).figures;
  if (how.method == init_load) return true;
  if (info.max_nodes != -1 && figures.nodes > info.max_nodes) return false;
  if (info.max_depth != -1 && figures.depth > info.max_depth) return false;
  return true;
}

void free_trees(vector<tree>& trees) {
  for (tree& t : trees) free_tree(t);
}

// Candidates are compared with every earlier individual only when their hash
// bit is set: the bits of the individuals already in the population are
// set, so a clear bit means no earlier individual has the same cells. The
// bits only spare comparisons; they never decide the result. (128 KB, made
// clear for each population and given back when it is full, so no table
// outlives the population it filters.)
class seen_hashes {
 public:
  seen_hashes() : bits_(bit_count / 64, 0) {}
  bool maybe_seen(std::uint64_t hash) const { return (bits_[word(hash)] & bit(hash)) != 0; }
  void mark(std::uint64_t hash) { bits_[word(hash)] |= bit(hash); }

 private:
  static constexpr std::size_t bit_count = std::size_t{1} << 20;
  static std::size_t word(std::uint64_t hash) { return (hash >> 6) & (bit_count / 64 - 1); }
  static std::uint64_t bit(std::uint64_t hash) { return std::uint64_t{1} << (hash & 63); }
  vector<std::uint64_t> bits_;
};

std::uint64_t hash_of_trees(const vector<tree>& trees) {
  std::uint64_t h = 0x9e3779b97f4a7c15ULL;
  for (const tree& t : trees) {
    h = (h ^ static_cast<std::uint64_t>(t.cell_count)) * 0x100000001b3ULL;
    for (int c = 0; c < t.cell_count; ++c)
      h = (h ^ static_cast<std::uint64_t>(t.cells[c].skip)) * 0x100000001b3ULL;
  }
  return h ^ (h >> 29);
}

bool duplicates_earlier(const population* p, int i, const vector<tree>& trees) {
  for (int j = 0; j < i; ++j) {
    const tree* other = p->individuals[j].trees;
    bool same = true;
    for (std::size_t t = 0; t < trees.size() && same; ++t) same = same_cells(other[t], trees[t]);
    if (same) return true;
  }
  return false;
}

}  // namespace

subpop_set* create_initial_populations(const program_layout& layout, program_storage& storage) {
  write_text(out_sys, 10, "creating initial population(s):\n");
  int count = positive_count("multiple.subpops");
  // The run statistics count the individuals of all subpopulations in an
  // int; a larger run could never be held in memory anyway.
  if (get_parameter("pop_size") != nullptr &&
      static_cast<long long>(count) * positive_count("pop_size") > INT_MAX)
    fatal_error("\"multiple.subpops\" times \"pop_size\" exceeds %d individuals.", INT_MAX);
  // Held so that a fatal error frees what was made.
  std::unique_ptr<subpop_set, void (*)(subpop_set*)> set(allocate_subpop_set(count),
                                                         free_subpop_set);
  tree_plan plan(layout.tree_count);
  read_tree_plan(layout, plan.trees);
  for (int i = 0; i < count; ++i)
    set->populations[i] = create_population(layout, storage, plan.trees.data());
  write_text(out_sys, 10, "    initial population(s) complete.\n");
  return set.release();
}

population* create_population(const program_layout& layout, program_storage& storage,
                              const tree_init* plan) {
  if (get_parameter("pop_size") == nullptr) fatal_error("no value specified for \"pop_size\".");
  std::unique_ptr<population, void (*)(population*)> p(
      allocate_population(layout, positive_count("pop_size")), free_population);
  fill_population(layout, storage, p.get(), plan);
  return p.release();
}

void fill_population(const program_layout& layout, program_storage& storage, population* p,
                     const tree_init* plan) {
  const char* attempts_text = get_parameter("init.random_attempts");
  int attempts = text_to_int(attempts_text != nullptr ? attempts_text : "");
  if (attempts <= 0) fatal_error("\"init.random_attempts\" must be positive.");
  const bool ignore_limits = get_parameter("init.ignore_limits") != nullptr;
  int generated = 0;
  int remaining = attempts;
  vector<tree> scratch(static_cast<std::size_t>(layout.tree_count));
  char token[load_token_length + 1];
  seen_hashes seen;

  for (int i = 0; i < p->size;) {
    int total_nodes = 0;
    for (int t = 0; t < layout.tree_count;) {
      if (remaining <= 0)
        fatal_error("The last %d trees generated have been bad.  Giving up.", attempts);
      --remaining;
      ++generated;
      tree_figures figures{};
      if (!generate_tree(layout, storage, t, plan[t], token, figures)) continue;
      total_nodes += figures.nodes;
      tree_from_measured_space(storage.spaces[0], figures, scratch[t]);
      ++t;
    }
    if (!ignore_limits) {
      if (layout.individual_max_nodes != -1 && total_nodes > layout.individual_max_nodes) {
        free_trees(scratch);
        continue;
      }
      const std::uint64_t hash = hash_of_trees(scratch);
      if (seen.maybe_seen(hash) && duplicates_earlier(p, i, scratch)) {
        --remaining;
        free_trees(scratch);
        continue;
      }
      seen.mark(hash);
    }
    individual& ind = p->individuals[i];
    for (int t = 0; t < layout.tree_count; ++t) {
      ind.trees[t] = scratch[t];
      scratch[t] = tree{};
    }
    reference_constants(layout, ind, +1);
    ind.needs_evaluation = 1;
    ind.flags = 0;
    remaining = attempts;
    ++i;
  }
  write_message(out_sys, 10,
                "    %d trees were generated to fill the population of %d (%d trees).\n", generated,
                p->size, p->size * layout.tree_count);
}

}  // namespace vorlo
