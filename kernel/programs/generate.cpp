// Random tree generation. "full" puts every terminal at exactly the requested
// depth, "grow" chooses between functions and terminals at random. Both are
// typed: each argument is generated for the type its function demands, and a
// function whose arguments cannot be completed is replaced by another untried
// function of the same type; when none is left the call fails and takes back
// every cell it appended.
#include "kernel/programs/generate.h"

#include <cstring>

#include "kernel/base/memory.h"
#include "kernel/programs/cell_walk.h"
#include "kernel/programs/erc.h"
#include "kernel/services/random.h"

namespace vorlo {
namespace {

using generator = int (*)(generation_space& space, erc_pool& constants, int depth,
                          const function_set& set, int type);

// The functions already tried at one node. Small sets use the stack.
class tried_flags {
 public:
  explicit tried_flags(int count)
      : flags_(count <= local_size ? local_ : static_cast<bool*>(mem_alloc(sizeof(bool) * count))) {
    for (int i = 0; i < count; ++i) flags_[i] = false;
  }
  ~tried_flags() {
    if (flags_ != local_) mem_free(flags_);
  }
  tried_flags(const tried_flags&) = delete;
  tried_flags& operator=(const tried_flags&) = delete;
  bool& operator[](int i) { return flags_[i]; }

 private:
  static constexpr int local_size = 32;
  bool local_[local_size];
  bool* flags_;
};

int choose_terminal(generation_space& space, erc_pool& constants, const function_set& s, int type) {
  const int terminals = s.typed_terminal_count[type];
  if (terminals == 0) return 1;
  const int k = random_int(run_random, terminals);
  const function_def* f = &s.typed_entries[type][s.typed_function_count[type] + k];
  next_cell(space)->node = f;
  if (f->ephem_gen != nullptr) next_cell(space)->constant = erc_new(constants, f);
  return 0;
}

// Generates the arguments of f one after the other; false as soon as one
// of them fails.
bool generate_arguments(generation_space& space, erc_pool& constants, int depth,
                        const function_set& set, const function_def& f, generator next) {
  const bool lazy = has_skip_cells(f);
  for (int j = 0; j < f.arity; ++j) {
    const int skip = lazy ? next_cell_index(space) : -1;
    const int failed = next(space, constants, depth - 1, set, f.arg_types[j]);
    if (lazy) fill_skip_cell(space, skip);
    if (failed != 0) return false;
  }
  return true;
}

int choose_function(generation_space& space, erc_pool& constants, int depth, const function_set& s,
                    int type, generator next) {
  const int functions = s.typed_function_count[type];
  if (functions == 0) return 1;
  tried_flags tried(functions);
  const int node = next_cell_index(space);
  const int mark = space.used;
  for (int untried = functions; untried > 0; --untried) {
    int k;
    do k = random_int(run_random, functions);
    while (tried[k]);
    tried[k] = true;
    const function_def& f = s.typed_entries[type][k];
    space.cells[node].node = &f;
    if (generate_arguments(space, constants, depth, s, f, next)) return 0;
    space.used = mark;
  }
  space.used = node;
  return 1;
}

}  // namespace

// A depth below 0 is taken as 0, so that generation always ends.
int generate_full(generation_space& space, erc_pool& constants, int depth, const function_set& set,
                  int type) {
  if (depth <= 0) return choose_terminal(space, constants, set, type);
  return choose_function(space, constants, depth, set, type, generate_full);
}

int generate_grow(generation_space& space, erc_pool& constants, int depth, const function_set& s,
                  int type) {
  const double x = random_double(run_random);
  const int functions = s.typed_function_count[type];
  const int terminals = s.typed_terminal_count[type];
  if (functions + terminals == 0) return 1;
  if (depth <= 0 ||
      x >= static_cast<double>(functions) / static_cast<double>(functions + terminals))
    return choose_terminal(space, constants, s, type);
  return choose_function(space, constants, depth, s, type, generate_grow);
}

bool find_generation_method(const char* name, generation_method* method) {
  static const struct {
    const char* name;
    generation_method method;
  } methods[] = {
      {"half_and_half", generate_half_and_half},
      {"full", generate_by_full},
      {"grow", generate_by_grow},
  };
  for (const auto& m : methods) {
    if (std::strcmp(name, m.name) == 0) {
      *method = m.method;
      return true;
    }
  }
  return false;
}

}  // namespace vorlo
