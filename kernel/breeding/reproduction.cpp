// Reproduction: a chosen parent copied unchanged.
#include "kernel/breeding/reproduction.h"

#include <cstring>

#include "kernel/breeding/breeding.h"
#include "kernel/breeding/operator_options.h"
#include "kernel/population/population.h"
#include "kernel/selection/selection.h"

namespace vorlo {

namespace {

reproduction_context& context_of(void* context) {
  return *static_cast<reproduction_context*>(context);
}

// Fills one slot per call: the selector gives an index into the old population, and next is the
// slot to write in the new one. The bound is not tested here, so the caller must make sure a slot
// is free.
void reproduce(population* old_pop, population* new_pop, void* context, program_storage&) {
  reproduction_context& c = context_of(context);
  int parent = c.selector->pick(c.selector);
  individual& child = new_pop->individuals[new_pop->next];
  duplicate_individual(*c.layout, child, old_pop->individuals[parent]);
  // Cleared after the copy, so that no flags brought over from the parent remain set.
  child.flags = 0;
  new_pop->next += 1;
}

}  // namespace

int parse_reproduction(const char* options, const program_layout& layout, breed_phase* phase,
                       const char* parameter) {
  // Installed before the options are read, because the callback below stores the selection text
  // directly in this context.
  auto* c = install_operator<reproduction_context>(
      phase, layout, start_parent_selector<reproduction_context>,
      end_parent_selector<reproduction_context>, reproduce);
  option_reader reader("reproduction", options, parameter);
  read_options(reader, nullptr, [&](const char* name, const char* value) {
    if (std::strcmp(name, "select") != 0) return false;
    read_method_text(reader, value, c->select_text);
    c->select_given = true;
    return true;
  });
  // Only known once every option has been seen; the error is reported before the count is
  // returned.
  if (!c->select_given) reader.error("no selection method specified.");
  return reader.errors();
}

}  // namespace vorlo
