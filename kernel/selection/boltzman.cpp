// "boltzman": a roulette wheel over e^(adjusted fitness / temperature), where
// the temperature is the run's one of boltzman.h, so that selection grows
// sharper as the run goes on.
#include "kernel/selection/boltzman.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/selection/methods.h"
#include "kernel/selection/roulette.h"
#include "kernel/services/parameters.h"

namespace vorlo {

namespace {

// e to twelve decimals; the weights are defined with this base rather than
// the library's e.
constexpr double boltzman_base = 2.718281828459;

double numeric_parameter(const char* name, const char* fallback) {
  const char* value = get_parameter(name);
  return std::strtod(value != nullptr ? value : fallback, nullptr);
}

// At temperature 0, or one so close to 0 that a weight overflows, the
// weights cannot be formed; the wheel then takes their limit: an equal
// share for each individual of the greatest adjusted fitness.
roulette_table* fittest_only_table(const population& source) {
  double greatest = -HUGE_VAL;
  for (int i = 0; i < source.size; ++i) {
    greatest = std::max(greatest, source.individuals[i].adjusted_fitness);
  }
  return weighted_roulette_table(source,
                                 [&](double adjusted) { return adjusted == greatest ? 1.0 : 0.0; });
}

// The wheel at the run's present temperature, which then falls one step.
roulette_table* boltzman_table(population& source, selection_state& state) {
  const double temperature = state.boltzman_temperature;
  state.boltzman_temperature = std::max(temperature - state.boltzman_step, state.boltzman_low);

  if (temperature != 0.0) {
    roulette_table* table = weighted_roulette_table(
        source, [&](double adjusted) { return std::pow(boltzman_base, adjusted / temperature); });
    if (std::isfinite(table->total_weight)) return table;
    mem_delete(table);
  }
  return fittest_only_table(source);
}

}  // namespace

void start_boltzman_temperature(selection_state& state) {
  const char* high = get_parameter("boltzman_hi");
  if (high == nullptr) high = get_parameter("max_generations");
  state.boltzman_temperature = std::strtod(high != nullptr ? high : "51.0", nullptr);
  state.boltzman_low = numeric_parameter("boltzman_low", "0.0");
  state.boltzman_step = numeric_parameter("boltzman_step", "1.0");
}

// The wheel's table depends on the run's state as well as the population,
// so the selector is made here; it ends like every other roulette wheel's.
selector* boltzman_selection(selector_request request, selector* sel, population* source,
                             const char* options, selection_state* state) {
  if (request == selector_create)
    return mem_new<selector>(
        selector{source, roulette_pick, boltzman_selection, boltzman_table(*source, *state)});
  return answer_roulette_request(request, sel, source, options, boltzman_selection, nullptr);
}

}  // namespace vorlo
