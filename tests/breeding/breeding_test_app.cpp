// The function sets of the breeding tests.
#include "tests/breeding/breeding_test_app.h"

#include <vector>

#include "kernel/programs/interpreter.h"
#include "tests/support/test_primitives.h"

namespace vorlo {
namespace breeding_test {
namespace {

using test_support::number_text;
using test_support::numbered_constant;

gp_value zero(eval_context&, int, const call_argument*) { return 0; }

}  // namespace

void build_test_function_sets(program_layout& layout, std::initializer_list<int> tree_sets) {
  function_def set0[] = {
      {zero, nullptr, nullptr, 2, "seq", eager_function, -1, 0, 0, {0, 0, 0, 0}},
      {zero, nullptr, nullptr, 3, "if", lazy_function, -1, 0, 0, {1, 0, 0, 0}},
      {zero, nullptr, nullptr, 1, "not", eager_function, -1, 0, 1, {1, 0, 0, 0}},
      {zero, nullptr, nullptr, 0, "a", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
      {zero, nullptr, nullptr, 0, "b", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
      {nullptr, numbered_constant, number_text, 0, "k", erc_terminal, -1, 0, 0, {0, 0, 0, 0}},
      {zero, nullptr, nullptr, 0, "p", normal_terminal, -1, 0, 1, {0, 0, 0, 0}},
      {zero, nullptr, nullptr, 0, "q", normal_terminal, -1, 0, 1, {0, 0, 0, 0}},
  };
  function_def set1[] = {
      {zero, nullptr, nullptr, 2, "add", eager_function, -1, 0, 0, {0, 0, 0, 0}},
      {zero, nullptr, nullptr, 0, "x", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
  };
  function_def set2[] = {
      {zero, nullptr, nullptr, 1, "wrap", eager_function, -1, 0, 0, {1, 0, 0, 0}},
      {zero, nullptr, nullptr, 1, "neg", eager_function, -1, 0, 1, {0, 0, 0, 0}},
      {zero, nullptr, nullptr, 0, "z", normal_terminal, -1, 0, 0, {0, 0, 0, 0}},
  };
  function_set sets[3];
  sets[0].entries = set0;
  sets[0].size = 8;
  sets[1].entries = set1;
  sets[1].size = 2;
  sets[2].entries = set2;
  sets[2].size = 3;
  static const char* const names[] = {"T0", "T1", "T2", "T3"};
  std::vector<tree_request> requests;
  for (int set : tree_sets) requests.push_back({set, 0, names[requests.size() % 4]});
  build_function_sets(layout, sets, 3, requests.data(), static_cast<int>(requests.size()));
}

}  // namespace breeding_test

}  // namespace vorlo
