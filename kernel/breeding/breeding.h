// Breeding tables and the breeding of one generation.
//
// Each subpopulation breeds its next generation through a breed_table: a list
// of phases, each run by one breeding operator (crossover, reproduction,
// mutation) with its own settings and a rate. Start-up builds one table per
// subpopulation from the parameters ("breed_phases", "breed[%d].operator",
// "breed[%d].rate", optionally prefixed "subpop[%d].") for the run's layout;
// every generation the generation loop hands each subpopulation's population
// and table to breed_generation, which fills and returns a new population and
// frees the old one. The parameters are read only while the tables are
// built: the operators keep their settings, and the layout they were built
// for, in their contexts. Operators plug in through the breed_operators table.
#pragma once

namespace vorlo {

struct population;
struct breed_phase;
struct program_layout;
struct selection_state;
struct program_storage;

// One entry of the operator table. `parse` reads the option text (everything
// after the operator name) into the phase for trees of `layout`: it allocates
// the phase's context, which keeps the layout, sets the four operations and
// returns the number of errors it reported. `parameter` is the setting that
// holds the text, named in the messages about the options of the selection
// methods it names.
using breed_operator_parser = int (*)(const char* options, const program_layout& layout,
                                      breed_phase* phase, const char* parameter);
struct breed_operator {
  const char* name;
  breed_operator_parser parse;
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
  // (never past new_pop->size), building what it changes in `storage`.
  void (*operate)(population* old_pop, population* new_pop, void* context,
                  program_storage& storage) = nullptr;
};

// Phase k of the parameters (numbered from 1) is phases[k - 1].
struct breed_table {
  // The layout the table was built for: what it breeds follows it, and it
  // must outlive the table.
  const program_layout* layout = nullptr;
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

// Builds one table for each of `subpop_count` subpopulations of `layout`,
// table i with the prefix "subpop[i + 1].". Reports every problem of a
// table before ending the run with a fatal error.
void build_breed_tables(breed_table_set& tables, int subpop_count, const program_layout& layout);

// Builds one table for `layout` from the parameters, each looked up as
// `prefix` + its name first and then under its name alone.
breed_table* build_breed_table(const char* prefix, const program_layout& layout);

// Breeds one generation: returns a new population of the same size, of the
// table's layout, filled through the table's phases, which build their trees
// in `storage`, and frees old_pop (the caller must not use it afterwards).
// old_pop follows the table's layout.
population* breed_generation(population* old_pop, breed_table* table, selection_state& selection,
                             program_storage& storage);

// Releases one table and the contexts of its phases.
void free_breed_table(breed_table* table);

// Frees every table and leaves the set empty.
void free_breed_tables(breed_table_set& tables);

}  // namespace vorlo
