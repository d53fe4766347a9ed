// "fitness" and "inverse_fitness": roulette wheels weighted by the adjusted
// fitness and by its reciprocal. Neither takes options.
#include "kernel/selection/methods.h"
#include "kernel/selection/roulette.h"

namespace vorlo {

namespace {

// Supplies two table makers that differ only in how an individual's adjusted fitness becomes its
// weight, and two selection functions that pass them, with themselves as the method, to
// answer_roulette_request.
roulette_table* fitness_table(population& source, const char*) {
  return weighted_roulette_table(source, [](double adjusted) { return adjusted; });
}

// The reciprocal favours low fitness: 0.25 weighs 4 and 0.5 weighs 2, so the first gets twice the
// share.
roulette_table* inverse_fitness_table(population& source, const char*) {
  return weighted_roulette_table(source, [](double adjusted) { return 1.0 / adjusted; });
}

}  // namespace

selector* fitness_selection(selector_request request, selector* sel, population* source,
                            const char* options, selection_state*) {
  return answer_roulette_request(request, sel, source, options, fitness_selection, fitness_table);
}

selector* inverse_fitness_selection(selector_request request, selector* sel, population* source,
                                    const char* options, selection_state*) {
  return answer_roulette_request(request, sel, source, options, inverse_fitness_selection,
                                 inverse_fitness_table);
}

}  // namespace vorlo
