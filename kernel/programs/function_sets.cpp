// Building the function sets and tree records from the application's tables,
// the tree limits, and the lookup of a primitive by name.
//
// Every error in an entry is reported and counted, and one fatal error
// follows after all sets, so the user sees every problem at once; only an
// eval function calling a tree that does not exist ends the run on the spot.
#include "kernel/programs/function_sets.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "kernel/base/memory.h"
#include "kernel/programs/cell_walk.h"
#include "kernel/programs/erc.h"
#include "kernel/services/error_tally.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/text_format.h"

namespace vorlo {

namespace {

// The layout that the application's build_function_sets fills: bound by a
// layout_build_scope for the duration of the hook's call.
program_layout* layout_being_built = nullptr;

constexpr int progress_level = 30;

// Longest name that still fits the checkpoint reader's token buffer together
// with a constant number and a closing parenthesis.
constexpr std::size_t max_name_length = 200;

int decimal_parameter(const char* name, int absent) {
  const char* value = get_parameter(name);
  return value == nullptr ? absent : text_to_int(value);
}

bool is_function_kind(int kind) {
  return kind == eager_function || kind == lazy_function || kind == eager_eval || kind == lazy_eval;
}

bool is_eval_kind(int kind) { return kind == eager_eval || kind == lazy_eval; }

bool is_valid_type(int type) { return type == 0 || type == 1; }

// Function names appear in the text forms, where blanks, ':' , '(' , ')',
// '[' and ']' would break the reading back.
char* repaired_function_name(const char* name) {
  char* copy = copy_text(name);
  for (char* p = copy; *p != '\0'; ++p) {
    if (std::isspace(static_cast<unsigned char>(*p)) || std::strchr(":)([]", *p) != nullptr) {
      *p = '_';
      signal_error(msg_warning, "illegal character(s) in function name changed to '_'.");
    }
  }
  return copy;
}

function_def built_entry(const function_def& given, int index) {
  function_def entry = given;
  entry.index = index;
  entry.name =
      is_function_kind(given.kind) ? repaired_function_name(given.name) : copy_text(given.name);
  // An eval function's arity is only known once every set is built, so it
  // keeps all its argument types; other entries keep their first `arity`.
  const int kept = is_eval_kind(given.kind) ? max_arity : given.arity;
  for (int i = kept < 0 ? 0 : kept; i < max_arity; ++i) entry.arg_types[i] = 0;
  return entry;
}

// Whether the entry's declared form, if any, is one its kind and arity allow.
bool form_fits(const function_def& f) {
  switch (f.form.kind) {
    case no_form:
      return true;
    case conditional_form:
      return f.kind == lazy_function && f.arity == 3;
    case sensor_conditional_form:
      return f.kind == lazy_function && f.arity == 2 && f.form.sensor != nullptr;
    case sequence_form:
    case conjunction_form:
    case disjunction_form:
    case negation_form:
      return f.kind == eager_function && f.arity >= 1 && f.arity <= max_arity;
    case action_form:
      return f.kind == normal_terminal;
    default:
      return false;
  }
}

// The checks of one entry, all of them made in a fixed order (the checks of
// its kind, then the bounds the kernel relies on); returns the number of
// counted errors. Also counts argument terminals into the set's
// argument_count.
int validate_entry(const function_def& f, function_set& set, int tree_count) {
  error_tally errors;
  const bool has_ephemeral = f.ephem_gen != nullptr || f.ephem_str != nullptr;
  switch (f.kind) {
    case eager_function:
    case lazy_function:
      if (has_ephemeral)
        errors.report("function has non-NULL ephem_gen and/or ephem_str field(s).");
      if (f.code == nullptr) errors.report("ordinary function has NULL code field.");
      if (f.arity < 1) {
        errors.report("ordinary function has arity of %d.", f.arity);
      }
      if (f.evaltree != -1)
        signal_error(msg_warning,
                     "ordinary function has evaltree field of %d; this will be ignored.",
                     f.evaltree);
      break;
    case eager_eval:
    case lazy_eval:
      if (has_ephemeral)
        errors.report("function has non-NULL ephem_gen and/or ephem_str field(s).");
      if (f.code != nullptr) errors.report("eval function function has non-NULL code field.");
      if (f.arity != -1)
        signal_error(msg_warning, "eval function has arity field of %d; this will be ignored.",
                     f.arity);
      if (f.evaltree < 0 || f.evaltree >= tree_count)
        fatal_error("eval function refers to nonexistent tree (%d).", f.evaltree);
      break;
    case normal_terminal:
    case erc_terminal:
    case argument_terminal:
      if (f.arity != 0) errors.report("terminal has nonzero arity.");
      break;
    default:
      break;
  }
  switch (f.kind) {
    case normal_terminal:
      if (f.code == nullptr) errors.report("normal terminal has NULL code field.");
      if (has_ephemeral)
        errors.report("normal terminal has non-NULL ephem_gen and/or ephem_str field(s).");
      if (f.evaltree != -1)
        signal_error(msg_warning, "normal terminal has evaltree field of %d; this will be ignored.",
                     f.evaltree);
      break;
    case erc_terminal:
      if (f.code != nullptr) errors.report("ERC terminal has non-NULL code field.");
      if (f.ephem_gen == nullptr || f.ephem_str == nullptr)
        errors.report("ERC terminal has NULL ephem_hen and/or ephem_str field(s).");
      if (f.evaltree != -1)
        signal_error(msg_warning, "ERC terminal has evaltree field of %d; this will be ignored.",
                     f.evaltree);
      break;
    case argument_terminal:
      ++set.argument_count;
      if (f.code != nullptr) errors.report("argument terminal has non-NULL code field.");
      if (has_ephemeral)
        errors.report("argument terminal has non-NULL ephem_hen and/or ephem_str field(s).");
      if (f.evaltree < 0)
        errors.report("argument terminal should have nonnegative evaltree field.");
      break;
    default:
      break;
  }
  // Bounds the rest of the kernel relies on (argument arrays, typed arrays,
  // token buffers).
  if (std::strlen(f.name) > max_name_length) {
    errors.report("function name \"%.40s...\" is longer than %d characters.", f.name,
                  static_cast<int>(max_name_length));
  }
  // An eval function's arity field is ignored and a terminal's nonzero arity
  // is reported above; only ordinary functions keep the arity they are given.
  if ((f.kind == eager_function || f.kind == lazy_function) && f.arity > max_arity) {
    errors.report("function \"%s\" has arity %d; at most %d arguments are supported.", f.name,
                  f.arity, max_arity);
  }
  if (!is_valid_type(f.return_type)) {
    errors.report("function \"%s\" has return type %d; types are 0 and 1.", f.name, f.return_type);
  }
  if (!form_fits(f)) {
    errors.report("function \"%s\" declares form %d, which its kind and arity do not have.", f.name,
                  f.form.kind);
  }
  for (int i = 0; !is_eval_kind(f.kind) && i < f.arity && i < max_arity; ++i) {
    if (is_valid_type(f.arg_types[i])) continue;
    errors.report("function \"%s\" has argument %d of type %d; types are 0 and 1.", f.name, i,
                  f.arg_types[i]);
  }
  return errors.count();
}

void append_typed(function_set& set, const function_def& entry) {
  if (!is_valid_type(entry.return_type)) return;
  const int type = entry.return_type;
  set.typed_entries[type][set.typed_function_count[type]++] = entry;
}

function_def* allocate_entries(int size) {
  return static_cast<function_def*>(mem_alloc(sizeof(function_def) * size));
}

// Builds set `number` from the application's set; returns the counted errors.
int build_set(program_layout& layout, int number, const function_set& given) {
  function_set& set = layout.sets[number];
  set.entries = allocate_entries(given.size);
  for (function_def*& typed : set.typed_entries) typed = allocate_entries(given.size);
  write_message(out_sys, progress_level, "    set %d:", number);
  error_tally errors;
  // typed_function_count holds the fill level of each typed array until the
  // counts are taken after all sets are built.
  for (int i = 0; i < given.size; ++i) {
    const function_def& app = given.entries[i];
    if (app.kind < eager_function || app.kind > lazy_eval) {
      errors.report("unknown function type %d.", app.kind);
      continue;
    }
    function_def& entry = set.entries[set.size];
    entry = built_entry(app, set.size);
    ++set.size;
    errors.add(validate_entry(entry, set, layout.tree_count));
    write_message(out_sys, progress_level, " %s", entry.name);
    append_typed(set, entry);
  }
  write_text(out_sys, progress_level, "\n");
  return errors.count();
}

bool any_constant_terminal(const program_layout& layout) {
  for (int s = 0; s < layout.set_count; ++s)
    for (int i = 0; i < layout.sets[s].size; ++i)
      if (has_constant_cell(layout.sets[s].entries[i])) return true;
  return false;
}

void build_tree_specs(program_layout& layout, const tree_request* trees) {
  for (int t = 0; t < layout.tree_count; ++t) {
    const tree_request& request = trees[t];
    if (request.function_set < 0 || request.function_set >= layout.set_count)
      fatal_error("tree %d uses a nonexistent function set.\n", t);
    if (!is_valid_type(request.return_type))
      fatal_error("tree %d uses an invalid return type: %d.\n", t, request.return_type);
    write_message(out_sys, progress_level, "    tree %d uses function set %d.\n", t,
                  request.function_set);
    tree_spec& info = layout.trees[t];
    info.function_set = request.function_set;
    info.return_type = request.return_type;
    info.max_nodes = -1;
    info.max_depth = -1;
    info.name = copy_text(request.name);
  }
}

void resolve_eval_arity(const program_layout& layout, function_def& f) {
  if (!is_eval_kind(f.kind)) return;
  f.arity = layout.sets[layout.trees[f.evaltree].function_set].argument_count;
  if (f.arity == 0) f.kind = argless_eval;
}

void check_eval_arity(const function_def& f) {
  if (f.arity > max_arity)
    fatal_error(
        "eval function \"%s\" calls tree %d, whose %d argument terminals exceed the %d "
        "arguments supported.",
        f.name, f.evaltree, f.arity, max_arity);
  for (int i = 0; is_eval_kind(f.kind) && i < f.arity; ++i)
    if (!is_valid_type(f.arg_types[i]))
      fatal_error("function \"%s\" has argument %d of type %d; types are 0 and 1.", f.name, i,
                  f.arg_types[i]);
}

// Functions first, then terminals, each group in its given order.
void sort_functions_first(function_def* entries, int size, int* function_count,
                          int* terminal_count) {
  if (size == 0) {
    *function_count = *terminal_count = 0;
    return;
  }
  function_def* sorted = allocate_entries(size);
  int next = 0;
  for (int i = 0; i < size; ++i)
    if (entries[i].arity != 0) sorted[next++] = entries[i];
  *function_count = next;
  for (int i = 0; i < size; ++i)
    if (entries[i].arity == 0) sorted[next++] = entries[i];
  *terminal_count = size - *function_count;
  std::memcpy(static_cast<void*>(entries), sorted, sizeof(function_def) * size);
  mem_free(sorted);
}

void finish_set(const program_layout& layout, function_set& set) {
  int typed_size[value_type_count];
  for (int t = 0; t < value_type_count; ++t) typed_size[t] = set.typed_function_count[t];
  for (int i = 0; i < set.size; ++i) {
    resolve_eval_arity(layout, set.entries[i]);
    check_eval_arity(set.entries[i]);
  }
  for (int t = 0; t < value_type_count; ++t)
    for (int i = 0; i < typed_size[t]; ++i) resolve_eval_arity(layout, set.typed_entries[t][i]);
  sort_functions_first(set.entries, set.size, &set.function_count, &set.terminal_count);
  for (int t = 0; t < value_type_count; ++t)
    sort_functions_first(set.typed_entries[t], typed_size[t], &set.typed_function_count[t],
                         &set.typed_terminal_count[t]);
}

// An "app.use_NAME" value keeps its primitive when it is a positive integer
// or a true boolean word: read only as an integer, "true" and "yes" would
// count as 0 and switch the primitive off.
bool keeps_primitive(const char* value) {
  const int word = parse_boolean(value);
  return word >= 0 ? word == 1 : text_to_int(value) > 0;
}

// Drops the entries of one application set whose "app.use_<name>" is 0 or
// less, after noting every name offered.
void remove_unused_functions(function_set& set, vector<string>& offered_names) {
  int i = 0;
  while (i < set.size) {
    offered_names.emplace_back(set.entries[i].name == nullptr ? "" : set.entries[i].name);
    vorlo::string key = "app.use_";
    key += set.entries[i].name == nullptr ? "" : set.entries[i].name;
    const char* value = get_parameter(key.c_str());
    if (value == nullptr || keeps_primitive(value)) {
      ++i;
      continue;
    }
    write_message(out_sys, progress_level, " %s", set.entries[i].name);
    for (int j = i + 1; j < set.size; ++j) set.entries[j - 1] = set.entries[j];
    --set.size;
  }
}

}  // namespace

layout_build_scope::layout_build_scope(program_layout& layout) : previous_(layout_being_built) {
  layout_being_built = &layout;
}

layout_build_scope::~layout_build_scope() { layout_being_built = previous_; }

int build_function_sets(function_set* sets, int set_count, const tree_request* trees,
                        int requested_trees) {
  if (layout_being_built == nullptr)
    fatal_error("build_function_sets() called outside app_build_function_sets().");
  return build_function_sets(*layout_being_built, sets, set_count, trees, requested_trees);
}

int build_function_sets(program_layout& layout, function_set* sets, int set_count,
                        const tree_request* trees, int requested_trees) {
  layout.set_count = set_count;
  layout.tree_count = requested_trees;
  layout.sets = static_cast<function_set*>(mem_alloc(sizeof(function_set) * set_count));
  for (int i = 0; i < set_count; ++i) new (&layout.sets[i]) function_set();
  layout.trees = static_cast<tree_spec*>(mem_alloc(sizeof(tree_spec) * requested_trees));
  for (int t = 0; t < requested_trees; ++t) new (&layout.trees[t]) tree_spec();

  write_text(out_sys, progress_level, "updating function set(s):\n");
  for (int i = 0; i < set_count; ++i) {
    write_message(out_sys, progress_level, "    set %d:", i);
    remove_unused_functions(sets[i], layout.offered_names);
    write_text(out_sys, progress_level, " removed.\n");
  }

  write_text(out_sys, progress_level, "building function set(s):\n");
  int errors = 0;
  for (int i = 0; i < set_count; ++i) errors += build_set(layout, i, sets[i]);
  if (errors > 0) fatal_error("error(s) occurred while processing function set(s).");

  build_tree_specs(layout, trees);
  for (int i = 0; i < set_count; ++i) finish_set(layout, layout.sets[i]);
  layout.holds_constants = any_constant_terminal(layout);
  write_text(out_sys, progress_level, "    function set complete.\n");
  return 0;
}

void read_tree_limits(program_layout& layout) {
  for (int t = 0; t < layout.tree_count; ++t) {
    layout.trees[t].max_nodes = decimal_parameter(format_text("tree[%d].max_nodes", t).c_str(), -1);
    layout.trees[t].max_depth = decimal_parameter(format_text("tree[%d].max_depth", t).c_str(), -1);
  }
  layout.individual_max_nodes = decimal_parameter("max_nodes", -1);
  const int max_depth = decimal_parameter("max_depth", -1);
  if (max_depth < 0) return;
  for (int t = 0; t < layout.tree_count; ++t)
    if (layout.trees[t].max_depth < 0 || layout.trees[t].max_depth > max_depth)
      layout.trees[t].max_depth = max_depth;
}

const function_def* get_function_by_name(const program_layout& layout, int tree, char* token,
                                         erc_block** constant,
                                         const erc_blocks_by_index* constants) {
  if (tree < 0 || tree >= layout.tree_count) return nullptr;
  int number = 0;
  for (char* p = token; *p != '\0'; ++p) {
    if (*p == ':') {
      *p = '\0';
      number = text_to_int(p + 1);
      break;
    }
    if (*p == ')') {
      *p = '\0';
      break;
    }
  }
  const function_set& set = layout.sets[layout.trees[tree].function_set];
  for (int i = 0; i < set.size; ++i) {
    const function_def& f = set.entries[i];
    if (std::strcmp(f.name, token) != 0) continue;
    if (f.kind == erc_terminal && constant != nullptr) {
      const bool known = constants != nullptr && number >= 0 && number < constants->count;
      *constant = known ? constants->blocks[number] : nullptr;
      if (*constant != nullptr) (*constant)->function = &f;
    }
    return &f;
  }
  return nullptr;
}

void free_function_sets(program_layout& layout) {
  vector<string>().swap(layout.offered_names);
  for (int i = 0; i < layout.set_count && layout.sets != nullptr; ++i) {
    function_set& set = layout.sets[i];
    for (int j = 0; j < set.size; ++j) mem_free(const_cast<char*>(set.entries[j].name));
    mem_free(set.entries);
    for (function_def* typed : set.typed_entries) mem_free(typed);
  }
  mem_free(layout.sets);
  layout.sets = nullptr;
  layout.set_count = 0;
  layout.holds_constants = true;
  for (int t = 0; t < layout.tree_count && layout.trees != nullptr; ++t)
    mem_free(layout.trees[t].name);
  mem_free(layout.trees);
  layout.trees = nullptr;
  layout.tree_count = 0;
}

}  // namespace vorlo
