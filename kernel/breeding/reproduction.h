// The "reproduction" breeding operator: each call copies one individual,
// chosen by the phase's selection method, unchanged into the new population
// (with its fitness values, so an evaluated parent is not evaluated again).
#pragma once

#include "kernel/base/memory.h"

namespace vorlo {

struct breed_phase;
struct program_layout;
struct selector;

struct reproduction_context {
  const program_layout* layout = nullptr;  // the individuals copied follow it
  string select_text;                      // the method text of option "select"
  bool select_given = false;
  vorlo::selector* selector = nullptr;  // made from select_text each generation
};

// Reads "select=<method text>" into a new context of `phase` for
// individuals of `layout`; returns the number of errors reported.
int parse_reproduction(const char* options, const program_layout& layout, breed_phase* phase,
                       const char* parameter);

}  // namespace vorlo
