// The function sets of the breeding tests.
#include "tests/breeding/breeding_test_app.h"

#include "tests/support/test_primitives.h"

namespace vorlo::breeding_test {

using namespace test_support;

// Describes three small function sets as tables and turns each number in tree_sets into a request
// for one tree of return type 0, then has build_tables fill the layout from both.
void build_test_function_sets(program_layout& layout, std::initializer_list<int> tree_sets) {
  constexpr int action = 0;
  constexpr int condition = 1;
  // Argument types left out of an entry are type 0, so "if" lists only its condition and its two
  // branches are actions.
  tables sets = {
      {entry("seq", eager_function, 2, zero),
       entry("if", lazy_function, 3, zero, action, {condition}),
       entry("not", eager_function, 1, zero, condition, {condition}),
       entry("a", normal_terminal, 0, zero), entry("b", normal_terminal, 0, zero),
       constant("k", numbered_constant, number_text),
       entry("p", normal_terminal, 0, zero, condition),
       entry("q", normal_terminal, 0, zero, condition)},
      {entry("add", eager_function, 2, zero), entry("x", normal_terminal, 0, zero)},
      {entry("wrap", eager_function, 1, zero, action, {condition}),
       entry("neg", eager_function, 1, zero, condition), entry("z", normal_terminal, 0, zero)},
  };
  static const char* const names[] = {"T0", "T1", "T2", "T3"};
  std::vector<tree_request> requests;
  // The name is chosen before the push, so the first tree is T0; a fifth would be T0 again.
  for (int set : tree_sets) requests.push_back({set, 0, names[requests.size() % 4]});
  build_tables(layout, sets, requests);
}

}  // namespace vorlo::breeding_test
