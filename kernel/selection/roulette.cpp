// Picking from a roulette table, and the selector lifecycle of every
// roulette-wheel method.
#include "kernel/selection/roulette.h"

#include <cstdio>

#include "kernel/selection/methods.h"
#include "kernel/services/random.h"

namespace vorlo {

int roulette_pick(selector* sel) {
  const roulette_table& table = *static_cast<const roulette_table*>(sel->data);
  const double r = random_double(run_random) * table.total_weight;
  int lo = 0;
  int hi = table.slot_count;
  // The slot sought stays above lo and no higher than hi. With weights 1, 3 and 2 the cumulative
  // values are 0, 1, 4 and 6; r = 4.5 moves lo to 1, then to 2, and hi stays at 3, which is
  // individual 2.
  while (lo < hi - 1) {
    const int mid = (lo + hi) / 2;
    if (r >= table.slots[mid].cumulative) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  // hi starts at slot_count and moves only to a mid of at least 1, so the sentinel is read only
  // when the table has no slots.
  const int index = table.slots[hi].individual_index;
  if (index == -1) std::fputs("afitness select misfired.\n", stderr);
  return index;
}

selector* answer_roulette_request(selector_request request, selector* sel, population* source,
                                  const char* options, selection_method_function method,
                                  roulette_table* (*build)(population& source,
                                                           const char* options)) {
  return answer_selector_request(request, sel, source, options, method, roulette_pick, build);
}

}  // namespace vorlo
