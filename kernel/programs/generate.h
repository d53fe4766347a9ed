// Random tree generation: "full" and "grow" append a typed random subtree to a
// generation space, backtracking over the functions of a type when the types
// make a subtree impossible. Every draw comes from run_random.
#pragma once

namespace vorlo {

struct function_set;
struct generation_space;
struct erc_pool;

// Both append to `space` a subtree drawn from `set`, whose constants come
// from `constants`, and return 0 when a subtree was appended, 1 on failure
// (then nothing has been appended).
int generate_full(generation_space& space, erc_pool& constants, int depth, const function_set& set,
                  int type);
int generate_grow(generation_space& space, erc_pool& constants, int depth, const function_set& set,
                  int type);

// The generation methods as the settings name them ("full", "grow",
// "half_and_half"), for initial populations and mutation alike.
enum generation_method : int {
  generate_by_full = 1,
  generate_by_grow = 2,
  generate_half_and_half = 3,
};
// The method called `name`; false for any other text.
bool find_generation_method(const char* name, generation_method* method);

}  // namespace vorlo
