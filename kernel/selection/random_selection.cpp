// "random": every individual is equally likely at each pick.
#include "kernel/population/population.h"
#include "kernel/selection/methods.h"
#include "kernel/services/random.h"

namespace vorlo {

namespace {

// The method needs no data of its own.
struct no_selector_data {};

no_selector_data* no_data(population&, const char*) { return nullptr; }

int random_pick(selector* sel) {
  const int size = sel->source->size;
  return size > 0 ? random_int(run_random, size) : -1;
}

}  // namespace

selector* random_selection(selector_request request, selector* sel, population* source,
                           const char* options, selection_state*) {
  return answer_selector_request(request, sel, source, options, random_selection, random_pick,
                                 no_data);
}

}  // namespace vorlo
