// Breeding one generation: every next slot of the new population goes to the
// phase whose cumulative rate band holds the slot's draw (or, without
// probabilistic operators, the fraction of slots already filled).
#include <memory>

#include "kernel/breeding/breeding.h"
#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/tree.h"
#include "kernel/services/output.h"
#include "kernel/services/random.h"

namespace vorlo {

namespace {

double total_rate(const breed_table& table) {
  double total = 0.0;
  for (int k = 0; k < table.phase_count; ++k) total += table.phases[k].rate;
  return total;
}

// The first phase whose cumulative rate is not less than target; the scan
// stops at the last phase.
int choose_phase(const breed_table& table, double target) {
  double cumulative = 0.0;
  int k = 0;
  for (; k < table.phase_count - 1; ++k) {
    cumulative += table.phases[k].rate;
    if (!(cumulative < target)) break;
  }
  return k;
}

void start_phases(const breed_table& table, population* old_pop, selection_state& selection) {
  for (int k = 0; k < table.phase_count; ++k) {
    const breed_phase& phase = table.phases[k];
    if (phase.start != nullptr) phase.start(old_pop, phase.context, selection);
  }
}

void end_phases(const breed_table& table) {
  for (int k = 0; k < table.phase_count; ++k) {
    const breed_phase& phase = table.phases[k];
    if (phase.end != nullptr) phase.end(phase.context);
  }
}

// The new population's trees each take one reference on their constants.
void reference_all_constants(const program_layout& layout, const population& pop) {
  for (int i = 0; i < pop.size; ++i) reference_constants(layout, pop.individuals[i], +1);
}

}  // namespace

population* breed_generation(population* old_pop, breed_table* table, selection_state& selection,
                             program_storage& storage) {
  const bool probabilistic = table->probabilistic;
  const program_layout& layout = *table->layout;
  // Held so that a fatal error frees what was bred.
  std::unique_ptr<population, void (*)(population*)> new_pop(
      allocate_population(layout, old_pop->size), free_population);
  double total = total_rate(*table);
  start_phases(*table, old_pop, selection);

  while (new_pop->next < new_pop->size) {
    double r = probabilistic ? random_double(run_random)
                             : static_cast<double>(new_pop->next) / new_pop->size;
    int k = choose_phase(*table, r * total);
    const breed_phase& phase = table->phases[k];
    int before = new_pop->next;
    if (phase.operate != nullptr) phase.operate(old_pop, new_pop.get(), phase.context, storage);
    // A phase that adds nobody would never let the population fill.
    if (new_pop->next <= before) fatal_error("breeding phase %d added no individual.", k + 1);
  }

  end_phases(*table);
  reference_all_constants(layout, *new_pop);
  free_population(old_pop);
  return new_pop.release();
}

}  // namespace vorlo
