// Function sets: the application's table of primitives turned into the
// kernel's built form, the per-tree records, and the lookup of a primitive by
// name used by the tree readers.
//
// The application hands build_function_sets working copies of its tables;
// the kernel validates every entry, drops those switched off by "app.use_%s",
// sorts each set into functions then terminals, splits it by return type for
// typed generation, and gives every eval function the arity of the tree it
// calls. The sets, the tree records and the limits together are a
// program_layout: the run's is built while the run calls the application's
// hook (build_layout, kernel/app_hooks) and is read-only afterwards; what
// walks, runs, prints, reads or generates trees is handed the layout, or the
// part of it that it needs, by whoever holds it.
#pragma once

#include <cstdint>

#include "kernel/base/memory.h"

namespace vorlo {

// The one value type of programs.
using gp_value = std::int32_t;

union tree_cell;
struct erc_block;

// What a primitive's routine receives for argument i: the value of the
// argument (eager kinds) or the first cell of its subtree (lazy kinds).
union call_argument {
  gp_value value;
  const tree_cell* subtree;
};

inline constexpr int max_arity = 4;
inline constexpr int value_type_count = 2;

struct eval_context;

// A primitive's routine: the evaluation it runs in (its individual and the
// application's per-evaluation state), the number of the tree in whose
// context the node runs, and the argument array (null for terminals).
using primitive_code = gp_value (*)(eval_context& context, int tree, const call_argument* args);
// Fills the value of a newly created constant.
using ephemeral_generator = void (*)(gp_value* value);
// The text of a constant's value; valid until the next call.
using ephemeral_text = const char* (*)(gp_value value);

enum function_kind : int {
  eager_function = 1,
  lazy_function = 2,
  normal_terminal = 3,
  erc_terminal = 4,
  argument_terminal = 5,
  eager_eval = 6,
  lazy_eval = 7,
  argless_eval = 8,
};

// What an application may declare about a primitive so that the kernel runs
// it in a fused form in translated trees (translation.h), without calling its
// code. Optional: an entry that declares nothing runs its code everywhere,
// and a declared entry still runs its code wherever the fused form does not
// apply (a tree's first run, which goes from its cells, and evaluations the
// application starts itself), except a conditional, which runs as its form
// from the cells too. A declaration is the application's promise
// that the fused form has exactly the effects and the value of the code.
enum primitive_form_kind : int {
  no_form = 0,
  // A lazy function of arity 3: evaluates argument 0, then argument 1 when
  // that value is nonzero and argument 2 otherwise, and yields `value`.
  conditional_form = 1,
  // A lazy function of arity 2: calls `sensor` (as a terminal of the same
  // tree), then evaluates argument 0 when its value is nonzero and argument
  // 1 otherwise, and yields `value`.
  sensor_conditional_form = 2,
  // An eager function whose code changes nothing and yields `value`: its
  // arguments are evaluated in order and their values left unused.
  sequence_form = 3,
  // Eager functions whose code changes nothing and yields 1 when every
  // argument value is nonzero (conjunction), when any is (disjunction) or
  // when none is (negation), and 0 otherwise. Their arguments are still all
  // evaluated, in order.
  conjunction_form = 4,
  disjunction_form = 5,
  negation_form = 6,
  // A normal terminal whose code, whatever else it does, always yields
  // `value` (an action). A conditional whose branches are known to yield its
  // own value, and a sequence whose last argument is, then end with the call
  // of that branch or argument.
  action_form = 7,
};

struct primitive_form {
  int kind = no_form;  // a primitive_form_kind
  primitive_code sensor = nullptr;
  gp_value value = 0;
};

// A primitive declared as a conditional (conditional_form or, with
// `sensor`, sensor_conditional_form) or as a sequence, yielding `value`, or
// as one of the logical forms, or a terminal as an action yielding `value`.
constexpr primitive_form conditional(gp_value value) { return {conditional_form, nullptr, value}; }
constexpr primitive_form conditional_on(primitive_code sensor, gp_value value) {
  return {sensor_conditional_form, sensor, value};
}
constexpr primitive_form sequence(gp_value value) { return {sequence_form, nullptr, value}; }
constexpr primitive_form conjunction() { return {conjunction_form, nullptr, 0}; }
constexpr primitive_form disjunction() { return {disjunction_form, nullptr, 0}; }
constexpr primitive_form negation() { return {negation_form, nullptr, 0}; }
constexpr primitive_form action(gp_value value) { return {action_form, nullptr, value}; }

struct function_def {
  primitive_code code;
  ephemeral_generator ephem_gen;
  ephemeral_text ephem_str;
  int arity;         // -1 for eval functions before building
  const char* name;  // the kernel's copies own their text
  int kind;          // a function_kind
  int evaltree;      // called tree (eval), argument number (argument terminal), else -1
  int index;         // position in its set after removals; written by the kernel
  int return_type;   // 0 or 1
  int arg_types[max_arity];
  primitive_form form = {};  // optional; see primitive_form_kind
};

struct function_set {
  function_def* entries = nullptr;  // functions first, then terminals; owned
  int function_count = 0;
  int terminal_count = 0;
  int argument_count = 0;
  int size = 0;
  function_def* typed_entries[value_type_count] = {nullptr, nullptr};  // owned
  int typed_function_count[value_type_count] = {0, 0};
  int typed_terminal_count[value_type_count] = {0, 0};
};

// What the application asks for each tree.
struct tree_request {
  int function_set;
  int return_type;
  const char* name;
};

// Read-only once the sets are built: the call state of running programs is
// kept in their evaluation context (interpreter.h).
struct tree_spec {
  int function_set = 0;
  int max_nodes = -1;    // -1: no limit
  int max_depth = -1;    // -1: no limit
  char* name = nullptr;  // owned
  int return_type = 0;
};

// The programs' layout: the function sets, the tree records and the limits
// of a run. Built once when the run sets up its programs (or reads them from
// a checkpoint), read-only from then until the run closes, when it is
// released. Evaluation contexts hold it (interpreter.h), so what runs
// programs reads it from the context it is given.
struct program_layout {
  function_set* sets = nullptr;  // owned
  int set_count = 0;
  tree_spec* trees = nullptr;  // owned
  int tree_count = 0;
  int individual_max_nodes = -1;  // -1: no limit
  // Whether a tree of the run may hold a constant cell: false only once built
  // sets have no ERC terminal, so that walks over constants can be skipped.
  bool holds_constants = true;
  // The name of every primitive the application offered, kept or switched
  // off, in the order offered: the NAMEs of the run's "app.use_NAME" switches.
  vector<string> offered_names;
};

// Builds the sets and the tree records of `layout` from the application's
// working copies (which it modifies). Returns 0; invalid input is a fatal
// error.
int build_function_sets(program_layout& layout, function_set* sets, int set_count,
                        const tree_request* trees, int requested_trees);

// The same for the application's build_function_sets hook: builds into the
// layout the kernel is building while it calls the hook. Called anywhere
// else, it is a fatal error.
int build_function_sets(function_set* sets, int set_count, const tree_request* trees,
                        int requested_trees);

// While one lives, the application's build_function_sets builds into
// `layout`. The kernel makes one around its call of the hook only, so that
// the layout a run builds never stays reachable from anywhere but the run.
class layout_build_scope {
 public:
  explicit layout_build_scope(program_layout& layout);
  ~layout_build_scope();
  layout_build_scope(const layout_build_scope&) = delete;
  layout_build_scope& operator=(const layout_build_scope&) = delete;

 private:
  program_layout* previous_;
};

// Reads "tree[%d].max_nodes", "tree[%d].max_depth", "max_nodes" and "max_depth"
// into `layout`.
void read_tree_limits(program_layout& layout);

// The entry of `layout`'s tree `tree`'s set named by `token`, or null. The token is cut
// in place at its first ':' (a constant number follows) or ')'. For an ERC
// terminal *constant receives the numbered block of `constants` (null when
// there is no table or the number is outside it) and the block learns its
// terminal.
struct erc_blocks_by_index;
const function_def* get_function_by_name(const program_layout& layout, int tree, char* token,
                                         erc_block** constant,
                                         const erc_blocks_by_index* constants);

// Releases the sets and tree records of `layout` and empties it.
void free_function_sets(program_layout& layout);

}  // namespace vorlo
