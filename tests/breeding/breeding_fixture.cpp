// Shared set-up of the breeding tests.
#include "tests/breeding/breeding_fixture.h"

#include <map>
#include <sstream>

#include "kernel/base/memory.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/generate.h"
#include "kernel/programs/walkers.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"
#include "tests/breeding/breeding_test_app.h"
#include "tests/support/test_primitives.h"
#include "tests/support/test_services.h"

namespace vorlo::breeding_test {
namespace {

// The services live for the whole test program, as they do for a run; the
// .sys file goes to the test's working folder and the echo is off unless a
// test captures it.
class services_environment : public ::testing::Environment {
 public:
  // gtest runs this once before the first test, so the services and the grown spaces already exist
  // when breeding_fixture::SetUp records its memory baseline.
  void SetUp() override {
    test_support::start_test_program_services("breeding_test");
    // Grown once here, so that a test's own growth does not count as memory
    // it failed to release.
    for (int space = 0; space < generation_space_count; ++space) {
      for (int i = 0; i < 20000; ++i)
        next_cell_index(test_support::test_program_storage().spaces[space]);
      reset_space(test_support::test_program_storage().spaces[space]);
    }
    // Static, so that the pointer handed to erc_new stays valid after SetUp returns.
    static const function_def no_terminal{};
    for (int i = 0; i < 20000; ++i)
      erc_new(test_support::test_program_storage().constants, &no_terminal);
    // No tree refers to the blocks made above, so the collection can reclaim them before the first
    // test starts.
    erc_collect(test_support::test_program_storage().constants);
  }
};

// The initializer runs before main, so the environment is registered by the time the tests start;
// gtest owns the object and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new services_environment);

// A lazy node has a skip cell in front of each argument and an eager one has none. The builder and
// the three walkers below all depend on this one answer to stay in step with the cells.
bool is_lazy(const function_def* node) {
  return node->kind == lazy_function || node->kind == lazy_eval;
}

// Reads one name, writes its node cell and recurses once per argument, so the prefix text needs no
// brackets. The text "if p a b" becomes seven cells: if, skip, p, skip, a, skip, b. The caller
// resets space 0 first, because cells are appended to whatever it holds.
void append_subtree(const function_set& set, std::istringstream& names) {
  std::string name;
  names >> name;
  const function_def* node = test_support::built_entry(set, name.c_str());
  ASSERT_NE(node, nullptr) << "no primitive " << name;
  next_cell(test_support::test_program_storage().spaces[0])->node = node;
  for (int j = 0; j < node->arity; ++j) {
    // Kept as an index rather than a pointer, so it still finds the cell if the space grows while
    // the argument is appended.
    int skip = is_lazy(node) ? next_cell_index(test_support::test_program_storage().spaces[0]) : -1;
    append_subtree(set, names);
    // The skip is the number of cells in the argument, known only once it is written. In "if p a
    // seq b a" the last skip cell has index 5 and the argument ends with 9 cells used, giving 9 -
    // 5 - 1 = 3.
    if (skip >= 0)
      test_support::test_program_storage().spaces[0].cells[skip].skip =
          test_support::test_program_storage().spaces[0].used - skip - 1;
  }
  // A constant takes a second cell right after its node for the value block. No reference is
  // counted here; make_population does that once the tree is copied out.
  if (node->ephem_gen != nullptr)
    next_cell(test_support::test_program_storage().spaces[0])->constant =
        erc_new(test_support::test_program_storage().constants, node);
}

// The cursor is passed by reference, so each call leaves it just past its own subtree, where the
// next argument starts. Constants are written by name only: two trees that differ just in a
// constant's value give the same text.
void write_text(const tree_cell*& cursor, std::string& text) {
  const function_def* node = (cursor++)->node;
  if (!text.empty()) text += ' ';
  text += node->name;
  for (int j = 0; j < node->arity; ++j) {
    if (is_lazy(node)) ++cursor;
    write_text(cursor, text);
  }
  if (node->ephem_gen != nullptr) ++cursor;
}

// Counts cells, not trees: a block used twice in one tree adds 2, which is what erc_ref_tree is
// expected to have added to its refcount.
void count_constants(const tree_cell*& cursor, std::map<const erc_block*, int>& references) {
  const function_def* node = (cursor++)->node;
  for (int j = 0; j < node->arity; ++j) {
    if (is_lazy(node)) ++cursor;
    count_constants(cursor, references);
  }
  if (node->ephem_gen != nullptr) ++references[(cursor++)->constant];
}

// Checks the subtree at the cursor; returns its type, or -1 when it is not
// well formed.
int check_subtree(const tree_cell*& cursor, const tree_cell* end) {
  if (cursor >= end) return -1;
  const function_def* node = (cursor++)->node;
  for (int j = 0; j < node->arity; ++j) {
    const tree_cell* skip = is_lazy(node) ? cursor++ : nullptr;
    const tree_cell* start = cursor;
    // A failure deeper down comes back as -1, which equals none of the argument types 0 and 1, so
    // it passes up to the root through this same comparison.
    if (check_subtree(cursor, end) != node->arg_types[j]) return -1;
    // The skip must be exactly the distance the recursive call moved the cursor, or a walker that
    // jumps over the argument would land inside another one.
    if (skip != nullptr && skip->skip != cursor - start) return -1;
  }
  if (node->ephem_gen != nullptr && (cursor >= end || (cursor++)->constant == nullptr)) return -1;
  return node->return_type;
}

}  // namespace

// The baseline comes before initialize_parameters because TearDown compares after free_parameters.
// The fixed seed gives each test the same random stream, whichever tests ran before it.
void breeding_fixture::SetUp() {
  memory_before_ = memory_statistics().in_use;
  initialize_parameters();
  seed_random(run_random, 1);
}

// The flag lets TearDown leave the layout alone in a test that built no sets.
void breeding_fixture::use_trees(std::initializer_list<int> tree_sets) {
  build_test_function_sets(layout, tree_sets);
  sets_built_ = true;
}

// A test frees its own populations before it ends, or the memory comparison fails. Constants are
// created from nodes of the function sets, so they are collected while the sets still exist.
void breeding_fixture::TearDown() {
  if (sets_built_) {
    erc_collect(test_support::test_program_storage().constants);
    free_function_sets(layout);
  }
  free_parameters();
  EXPECT_EQ(memory_statistics().in_use, memory_before_) << "memory not released";
}

// Both strings are copied because make_table passes the buffers of temporary strings, which are
// gone once the call returns.
void breeding_fixture::set(const char* name, const char* value) {
  add_parameter(name, value, copy_name | copy_value);
}

// The raw fitness doubles as a label: tests read it from a child to learn which parent it came
// from. Each individual needs a text for every tree of the layout, since at() throws otherwise.
// Limits are not checked, so a test can start from trees that break them.
population* breeding_fixture::make_population(const std::vector<individual_text>& individuals) {
  population* pop = allocate_population(layout, static_cast<int>(individuals.size()));
  for (int i = 0; i < pop->size; ++i) {
    individual& ind = pop->individuals[i];
    for (int t = 0; t < layout.tree_count; ++t) {
      reset_space(test_support::test_program_storage().spaces[0]);
      std::istringstream names(individuals[i].trees.at(t));
      append_subtree(layout.sets[layout.trees[t].function_set], names);
      tree_from_space(test_support::test_program_storage().spaces[0], ind.trees[t]);
      // One reference per constant cell, the same rule expect_exact_refcounts checks later.
      erc_ref_tree(ind.trees[t].cells, +1);
    }
    ind.adjusted_fitness = individuals[i].adjusted;
    ind.raw_fitness = i;
    ind.needs_evaluation = 0;
  }
  return pop;
}

// Draws by rejection in two loops: the inner one redraws a single tree until it meets its own
// limits, the outer one redraws the whole individual until the sum fits. The limits must be
// reachable with trees of max_depth or less, or the loops do not end.
population* breeding_fixture::random_population(int size, int max_depth) {
  population* pop = allocate_population(layout, size);
  for (int i = 0; i < size; ++i) {
    individual& ind = pop->individuals[i];
    do {
      for (int t = 0; t < layout.tree_count; ++t) {
        const tree_spec& info = layout.trees[t];
        const function_set& set = layout.sets[info.function_set];
        tree candidate;
        do {
          reset_space(test_support::test_program_storage().spaces[0]);
          // The bound is exclusive, so a max_depth of 3 gives depths 0 to 3.
          int depth = random_int(run_random, max_depth + 1);
          int failed = random_double(run_random) < 0.5
                           ? generate_full(test_support::test_program_storage().spaces[0],
                                           test_support::test_program_storage().constants, depth,
                                           set, info.return_type)
                           : generate_grow(test_support::test_program_storage().spaces[0],
                                           test_support::test_program_storage().constants, depth,
                                           set, info.return_type);
          // Nothing was copied out yet, so there is nothing to free; the next round draws both
          // depth and method again.
          if (failed) continue;
          tree_from_space(test_support::test_program_storage().spaces[0], candidate);
          // A negative limit means no limit, while 0 is a real limit.
          bool fits = (info.max_nodes < 0 || candidate.node_count <= info.max_nodes) &&
                      (info.max_depth < 0 || tree_depth(candidate.cells) <= info.max_depth);
          if (fits) break;
          free_tree(candidate);
        } while (true);
        ind.trees[t] = candidate;
      }
      if (layout.individual_max_nodes < 0 ||
          individual_size(layout, ind) <= layout.individual_max_nodes)
        break;
      for (int t = 0; t < layout.tree_count; ++t) free_tree(ind.trees[t]);
    } while (true);
    // References are taken only for the accepted individual, so the trees rejected above could be
    // freed without undoing any counts.
    for (int t = 0; t < layout.tree_count; ++t) erc_ref_tree(ind.trees[t].cells, +1);
    ind.adjusted_fitness = i + 1.0;
    ind.raw_fitness = i;
    ind.needs_evaluation = 0;
  }
  return pop;
}

void expect_within_limits(const population& pop) {
  const program_layout& layout = *pop.layout;
  for (int i = 0; i < pop.size; ++i) {
    const individual& ind = pop.individuals[i];
    for (int t = 0; t < layout.tree_count; ++t) {
      const tree& tr = ind.trees[t];
      EXPECT_TRUE(well_formed(tr)) << text_of(tr);
      if (layout.trees[t].max_nodes >= 0) {
        EXPECT_LE(tr.node_count, layout.trees[t].max_nodes);
      }
      if (layout.trees[t].max_depth >= 0) {
        EXPECT_LE(tree_depth(tr.cells), layout.trees[t].max_depth);
      }
    }
    if (layout.individual_max_nodes >= 0) {
      EXPECT_LE(individual_size(layout, ind), layout.individual_max_nodes);
    }
  }
}

// The copy goes through space 0, overwriting it, and takes no constant references, so the counts
// of the source trees stay as they were. The point must lie in t's own cells, while the
// replacement may come from another tree.
std::string replaced_text(const tree& t, const tree_cell* point, const tree_cell* replacement) {
  int replaced = 0;
  copy_with_replacement(test_support::test_program_storage().spaces[0], t.cells, &point,
                        &replacement, 1, &replaced);
  tree result;
  tree_from_space(test_support::test_program_storage().spaces[0], result);
  std::string text = text_of(result);
  free_tree(result);
  return text;
}

// Replays the seed on a second generator, throws away the given number of draws and compares the
// next number of both. Too many or too few draws put the streams out of step. The comparison
// itself takes one more draw from run_random.
void expect_draws_since_seed(int seed, int draws) {
  random_state replay;
  seed_random(replay, seed);
  for (int i = 0; i < draws; ++i) random_double(replay);
  EXPECT_EQ(random_double(run_random), random_double(replay)) << "not " << draws << " draws";
}

// The old population is used up by the call; callers go on with the returned one and free only
// that. The single phase has rate 1.
population* breeding_fixture::breed_with(population* old_pop, const std::string& operator_text) {
  breed_table* table = make_table({operator_text});
  population* new_pop =
      breed_generation(old_pop, table, selection, test_support::test_program_storage());
  free_breed_table(table);
  return new_pop;
}

void breeding_fixture::expect_limits_hold(const std::vector<std::string>& operator_texts) {
  for (const std::string& text : operator_texts) {
    population* pop = random_population(60, 3);
    for (int generation = 0; generation < 8; ++generation) {
      pop = breed_with(pop, text);
      expect_within_limits(*pop);
      // Collecting after each generation reclaims constants that no surviving tree refers to, so
      // the run also shows that living trees keep theirs.
      erc_collect(test_support::test_program_storage().constants);
    }
    expect_exact_refcounts(*pop);
    free_population(pop);
  }
}

std::string breeding_fixture::parse_messages(breed_operator_parser parse, const char* options,
                                             int* errors) {
  return captured_output([&] {
    breed_phase phase;
    *errors = parse(options, layout, &phase, "breed[1].operator");
    // The context is freed after a failed parse too, or the memory check in TearDown would report
    // it.
    phase.free_context(phase.context);
  });
}

breed_table* breeding_fixture::make_table(const std::vector<std::string>& operators,
                                          const std::vector<double>& rates) {
  set("breed_phases", std::to_string(operators.size()).c_str());
  // Phases are numbered from 1 in the parameters, so operators[0] becomes "breed[1].operator".
  // Operators beyond the end of the rates get rate 1. The caller releases the table with
  // free_breed_table.
  for (std::size_t k = 0; k < operators.size(); ++k) {
    std::string base = "breed[" + std::to_string(k + 1) + "].";
    set((base + "operator").c_str(), operators[k].c_str());
    std::ostringstream rate;
    rate << (k < rates.size() ? rates[k] : 1.0);
    set((base + "rate").c_str(), rate.str().c_str());
  }
  return build_breed_table("", layout);
}

std::string text_of(const tree& t) {
  std::string text;
  const tree_cell* cursor = t.cells;
  write_text(cursor, text);
  return text;
}

bool well_formed(const tree& t) {
  const tree_cell* cursor = t.cells;
  // The cursor is compared after check_subtree has moved it, so cells left over behind a complete
  // tree also fail. The cell count includes skip and constant cells: "if p a b" has 4 nodes in 7
  // cells.
  return check_subtree(cursor, t.cells + t.cell_count) == 0 && cursor == t.cells + t.cell_count &&
         t.node_count == count_nodes(t.cells);
}

// Counts the references held by pop and compares them with each block in use, so pop must be the
// only population alive. A block that no cell mentions must stand at 0.
void expect_exact_refcounts(const population& pop) {
  std::map<const erc_block*, int> references;
  for (int i = 0; i < pop.size; ++i)
    for (int t = 0; t < pop.layout->tree_count; ++t) {
      const tree_cell* cursor = pop.individuals[i].trees[t].cells;
      count_constants(cursor, references);
    }
  // The used list is circular: the walk starts behind its header and stops on coming back to it,
  // since the header is not a constant.
  for (const erc_block* block = test_support::test_program_storage().constants.used_header->link;
       block != nullptr && block != test_support::test_program_storage().constants.used_header;
       block = block->link) {
    auto found = references.find(block);
    EXPECT_EQ(block->refcount, found == references.end() ? 0 : found->second);
  }
}

}  // namespace vorlo::breeding_test
