// "sigma": a roulette wheel weighted by each individual's distance from the
// population's mean adjusted fitness, in units of twice the sample standard
// deviation. Weights are not clamped: an individual far below the mean gets
// a negative weight, and the bisection of roulette_pick still yields an
// individual of the population.
#include <cmath>

#include "kernel/selection/methods.h"
#include "kernel/selection/roulette.h"

namespace vorlo {

namespace {

roulette_table* sigma_table(population& source, const char*) {
  const int n = source.size;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += source.individuals[i].adjusted_fitness;
  const double mean = n > 0 ? sum / n : 0.0;

  double sd = 0.0;
  if (n > 1) {
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
      const double d = source.individuals[i].adjusted_fitness - mean;
      squares += d * d;
    }
    sd = std::sqrt(squares / (n - 1));
  }

  return weighted_roulette_table(source, [&](double adjusted) {
    return sd == 0.0 ? 1.0 : 1.0 + (adjusted - mean) / (2.0 * sd);
  });
}

}  // namespace

selector* sigma_selection(selector_request request, selector* sel, population* source,
                          const char* options, selection_state*) {
  return answer_roulette_request(request, sel, source, options, sigma_selection, sigma_table);
}

}  // namespace vorlo
