// Pieces shared by the tests' kernel applications (see test_primitives.h).
#include "tests/support/test_primitives.h"

#include <cstdio>
#include <cstring>

namespace vorlo::test_support {

namespace {

// Shared by the whole process and not reset here, so a constant's value depends on how many were
// generated before it.
gp_value next_constant = 1;

// The kernel's view of `sets`, whose entries stay theirs.
std::vector<function_set> views_of(tables& sets) {
  // Each view points into the storage of an inner vector of sets, so sets must outlive the views
  // and its tables must not be resized meanwhile.
  std::vector<function_set> views(sets.size());
  for (std::size_t i = 0; i < sets.size(); ++i) {
    views[i].entries = sets[i].data();
    views[i].size = static_cast<int>(sets[i].size());
  }
  return views;
}

}  // namespace

function_def entry(const char* name, int kind, int arity, primitive_code code, int type,
                   std::initializer_list<int> argument_types) {
  // Argument types fill the slots from the front and must fit in arg_types: {2, 1} leaves 2, 1, 0,
  // 0.
  function_def def{code, nullptr, nullptr, arity, name, kind, -1, 0, type, {0, 0, 0, 0}};
  int i = 0;
  for (int argument_type : argument_types) def.arg_types[i++] = argument_type;
  return def;
}

function_def constant(const char* name, ephemeral_generator generate, ephemeral_text text) {
  // The entry has no code to run; its generator and text functions are attached instead.
  function_def def = entry(name, erc_terminal, 0, nullptr);
  def.ephem_gen = generate;
  def.ephem_str = text;
  return def;
}

gp_value zero(eval_context&, int, const call_argument*) { return 0; }
gp_value one(eval_context&, int, const call_argument*) { return 1; }
gp_value sum(eval_context&, int, const call_argument* args) {
  return args[0].value + args[1].value;
}

void numbered_constant(gp_value* value) { *value = next_constant++; }

const char* number_text(gp_value value) {
  // Each call overwrites this one buffer, so a caller must use or copy the text before the next
  // call. The cast to int drops any fraction.
  static char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

// sets is taken by value, so the kernel works on a copy that lasts until this function returns,
// and the caller's tables keep their contents.
int build_tables(program_layout& layout, tables sets, const std::vector<tree_request>& trees) {
  std::vector<function_set> views = views_of(sets);
  return build_function_sets(layout, views.data(), static_cast<int>(views.size()), trees.data(),
                             static_cast<int>(trees.size()));
}

int build_tables(tables sets, const std::vector<tree_request>& trees) {
  std::vector<function_set> views = views_of(sets);
  return build_function_sets(views.data(), static_cast<int>(views.size()), trees.data(),
                             static_cast<int>(trees.size()));
}

// Standardized 0 gives adjusted 1, and 3 gives 0.25. Clearing needs_evaluation marks these figures
// as current.
void score(individual& ind, double raw, double standardized, int hits) {
  ind.raw_fitness = raw;
  ind.standardized_fitness = standardized;
  ind.adjusted_fitness = 1.0 / (1.0 + standardized);
  ind.hits = hits;
  ind.needs_evaluation = 0;
}

// The first match wins, and the pointer leads into the set's own entries, so it is good only as
// long as they are.
const function_def* built_entry(const function_set& set, const char* name) {
  for (int i = 0; i < set.size; ++i)
    if (std::strcmp(set.entries[i].name, name) == 0) return &set.entries[i];
  return nullptr;
}

}  // namespace vorlo::test_support
