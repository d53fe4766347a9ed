// The names a run reads, and the check of the parameter database against
// them before generation 0: a setting that nothing reads (a misspelt name,
// most often) gets a warning with the nearest name that is read, and every
// required setting that is missing is listed before the run ends.
//
// The kernel declares its own names here; an application declares its own
// through the parameter_names hook, and the "app.use_NAME" switches of
// its primitives are known from the function sets it offered.
#pragma once

namespace vorlo {

// Flags of a declared name.
inline constexpr int name_per_subpop = 1;  // may carry a "subpop[N]." prefix
inline constexpr int name_required = 2;    // the run cannot start without it

// A name the run reads. "[N]" in a pattern stands for a number in brackets:
// "breed[N].rate" covers "breed[1].rate" and "breed[12].rate".
struct parameter_name {
  const char* pattern;
  int flags;
};

struct program_layout;

// Warns once for every parameter in the database that no declared name (nor
// the switch of a primitive offered for `layout`) covers, then reports every
// missing required setting as an error and, if there was one, ends the run
// with one fatal error. Symbols ("__define:") are not parameters and are left
// alone.
void check_parameters(const program_layout& layout);

// Levenshtein distance between two texts, for the "did you mean" hints.
int edit_distance(const char* a, const char* b);

// The kernel's and the application's names, for --help and the tests.
int declared_name_count();
const parameter_name& declared_name(int index);

}  // namespace vorlo
