// Breeding tables and the breeding of one generation.
//
// Each subpopulation breeds its next generation through a breed_table: a list
// of phases, each run by one breeding operator (crossover, reproduction,
// mutation) with its own settings and a rate. Start-up builds one table per
// subpopulation from the parameters ("breed_phases", "breed[%d].operator",
// "breed[%d].rate", optionally prefixed "subpop[%d]."); every generation the
// generation loop hands each subpopulation's population and table to
// breed_generation, which fills and returns a new population and frees the
// old one. Operators plug in through the breed_operators table.
#pragma once

namespace vorlo {

struct population;
struct breed_phase;
struct selection_state;

// One entry of the operator table. `parse` reads the option text (everything
// after the operator name) into the phase: it allocates the phase's context,
// sets the four operations and returns the number of errors it reported.
// `parameter` is the setting that holds the text, named in the messages
// about the options of the selection methods it names.
struct breed_operator {
  const char* name;
  int (*parse)(const char* options, breed_phase* phase, const char* parameter);
};

// "crossover", "reproduction", "mutation", ended by an entry whose name is null.
extern const breed_operator breed_operators[];

// One phase of a breeding table. Any of the four operations may be null
// (absent operations are skipped).
struct breed_phase {
  double rate = 0.0;
  void* context = nullptr;
  void (*free_context)(void* context) = nullptr;
  // Called once per generation before any individual is bred.
  void (*start)(population* old_pop, void* context, selection_state& selection) = nullptr;
  // Called once per generation after the new population is full.
  void (*end)(void* context) = nullptr;
  // Writes one or more complete individuals at new_pop->next and advances it
  // (never past new_pop->size).
  void (*operate)(population* old_pop, population* new_pop, void* context) = nullptr;
};

// Phase k of the parameters (numbered from 1) is phases[k - 1].
struct breed_table {
  int phase_count = 0;
  breed_phase* phases = nullptr;
  // "probabilistic_operators": each slot's phase drawn at random, else taken
  // from the fraction of slots already filled.
  bool probabilistic = true;
};

// The run's breeding tables: tables[i] breeds subpopulation i.
struct breed_table_set {
  int count = 0;
  breed_table** tables = nullptr;
};

// Builds one table for each of `subpop_count` subpopulations, table i with
// the prefix "subpop[i + 1].". Reports every problem of a table before
// ending the run with a fatal error.
void build_breed_tables(breed_table_set& tables, int subpop_count);

// Builds one table from the parameters, looked up with `prefix` first.
breed_table* build_breed_table(const char* prefix);

// Value of prefix + formatted name if that parameter exists, otherwise of the
// formatted name alone, otherwise null.
const char* breed_parameter(const char* prefix, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Breeds one generation: returns a new population of the same size filled
// through the table's phases, and frees old_pop (the caller must not use it
// afterwards).
population* breed_generation(population* old_pop, breed_table* table, selection_state& selection);

// Releases one table and the contexts of its phases.
void free_breed_table(breed_table* table);

// Frees every table and leaves the set empty.
void free_breed_tables(breed_table_set& tables);

}  // namespace vorlo
