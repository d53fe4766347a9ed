// "fitness_overselect": a roulette wheel that splits the population into the
// fittest individuals holding the top "cutoff" share of the total adjusted
// fitness, and the rest, and gives the top group the share "proportion" of
// the selection pressure. Each individual keeps a weight proportional to its
// own fitness within its group.
#include <algorithm>
#include <cstring>

#include "kernel/selection/method_options.h"
#include "kernel/selection/methods.h"
#include "kernel/selection/roulette.h"
#include "kernel/services/output.h"

namespace vorlo {

namespace {

struct overselect_settings {
  double cutoff = 0.32;
  double proportion = 0.8;
};

bool within_unit_range(double x) { return x >= 0.0 && x <= 1.0; }

// Without a cutoff of its own, the cutoff follows the population size (0
// when there is none yet, at the check before the first generation).
overselect_settings read_overselect_settings(const char* options, int population_size,
                                             option_problems& problems) {
  overselect_settings s;
  bool cutoff_given = false;
  read_method_options("fitness_overselect", options, problems,
                      [&](const char* name, const char* value) {
                        if (std::strcmp(name, "cutoff") == 0) {
                          s.cutoff = leading_double(value);
                          cutoff_given = true;
                        } else if (std::strcmp(name, "proportion") == 0) {
                          s.proportion = leading_double(value);
                        } else {
                          return false;
                        }
                        return true;
                      });
  if (!cutoff_given) {
    s.cutoff = population_size > 0 ? 320.0 / population_size : 0.32;
    if (!within_unit_range(s.cutoff)) s.cutoff = 0.32;
  }
  // A value that is not a number (e.g. "nan") counts as out of range.
  if (!within_unit_range(s.cutoff)) {
    problems.report("Overselected fitness cutoff out of range.  (%s)", options);
  }
  if (!within_unit_range(s.proportion)) {
    problems.report("Overselected fitness proportion out of range.  (%s)", options);
  }
  return s;
}

roulette_table* overselect_table(population& source, const char* options) {
  option_problems fatal;
  const overselect_settings s = read_overselect_settings(options, source.size, fatal);
  const int n = source.size;
  roulette_table* table = mem_new<roulette_table>(n);
  roulette_entry* slots = table->slots.data();

  // Slots first hold the unscaled adjusted fitness, then are ordered least
  // fit first.
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    slots[i + 1] = roulette_entry{source.individuals[i].adjusted_fitness, i};
    total += slots[i + 1].cumulative;
  }
  std::stable_sort(slots + 1, slots + n + 1, [](const roulette_entry& a, const roulette_entry& b) {
    return a.cumulative < b.cumulative;
  });

  const double lower_group_bound = (1.0 - s.cutoff) * total;
  double before = 0.0;  // unscaled fitness of the slots below this one
  double sum = 0.0;
  for (int k = 1; k <= n; ++k) {
    const double value = slots[k].cumulative;
    const double scale = before < lower_group_bound ? 1.0 - s.proportion : s.proportion;
    before += value;
    sum += scale * value;
    slots[k].cumulative = sum;
  }
  table->total_weight = sum;
  return table;
}

}  // namespace

selector* fitness_overselect_selection(selector_request request, selector* sel, population* source,
                                       const char* options, selection_state*) {
  return answer_roulette_request(request, sel, source, options, fitness_overselect_selection,
                                 overselect_table);
}

int check_fitness_overselect_options(const char* options, const char* parameter) {
  return count_option_problems(options, parameter, [](const char* text, option_problems& problems) {
    read_overselect_settings(text, 0, problems);
  });
}

}  // namespace vorlo
