// Pieces shared by the tests' kernel applications (see test_primitives.h).
#include "tests/support/test_primitives.h"

#include <cstdio>
#include <cstring>

namespace vorlo::test_support {

namespace {
gp_value next_constant = 1;
}  // namespace

void numbered_constant(gp_value* value) { *value = next_constant++; }

const char* number_text(gp_value value) {
  static char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

const function_def* built_entry(const function_set& set, const char* name) {
  for (int i = 0; i < set.size; ++i)
    if (std::strcmp(set.entries[i].name, name) == 0) return &set.entries[i];
  return nullptr;
}

}  // namespace vorlo::test_support
