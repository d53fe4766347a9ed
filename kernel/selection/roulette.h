// The roulette wheel shared by the weight-proportionate methods (fitness,
// inverse_fitness, fitness_overselect, boltzman, sigma): a table of
// cumulative weights built once when the selector is made, and a pick that
// costs one random draw and a bisection over the slots.
#pragma once

#include "kernel/base/memory.h"
#include "kernel/population/population.h"
#include "kernel/selection/selection.h"

namespace vorlo {

struct roulette_entry {
  double cumulative;     // weight of this slot plus the weights of all before it
  int individual_index;  // -1 in the sentinel slot 0
};

struct roulette_table {
  // slot_count + 1 slots; slot 0 is the sentinel {0.0, -1}.
  explicit roulette_table(int slot_count)
      : slots(static_cast<std::size_t>(slot_count) + 1, roulette_entry{0.0, -1}),
        slot_count(slot_count) {}

  double total_weight = 0.0;
  vector<roulette_entry> slots;
  int slot_count;
};

// A table over `source` in which slot i + 1 stands for individual i and
// carries weight(adjusted fitness of i).
template <class Weight>
roulette_table* weighted_roulette_table(const population& source, Weight weight) {
  roulette_table* table = mem_new<roulette_table>(source.size);
  double sum = 0.0;
  for (int i = 0; i < source.size; ++i) {
    sum += weight(source.individuals[i].adjusted_fitness);
    table->slots[i + 1] = roulette_entry{sum, i};
  }
  table->total_weight = sum;
  return table;
}

// The individual of the slot whose band of cumulative weight holds a random
// point of the wheel; -1 (with a message on standard error) for an empty
// table.
int roulette_pick(selector* sel);

// Answers a request for a roulette-wheel method whose table is made by
// `build` from the population and the method text.
selector* answer_roulette_request(selector_request request, selector* sel, population* source,
                                  const char* options, selection_method_function method,
                                  roulette_table* (*build)(population& source,
                                                           const char* options));

}  // namespace vorlo
