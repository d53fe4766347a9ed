// Individuals in a form that holds no address, for evaluation in another
// process that has built the same function sets: each node is the index of
// its entry in its tree's function set, each constant its value, and the
// fitness fields travel bit for bit. Skip cells are not sent; the reader
// recomputes them from the tree's shape.
//
// A batch of individuals is read back into records that refer to cells and
// constant blocks held by the batch itself, so that the interpreter runs
// them as it runs the trees of a population (trees calling each other
// included), without touching the run's constant pool.
#pragma once

#include <cstdint>

#include "kernel/base/memory.h"
#include "kernel/population/population.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/tree.h"

namespace vorlo {

using wire_word = std::int32_t;
using wire = vorlo::vector<wire_word>;

// Appends the fitness fields, hits, needs_evaluation and flags.
void put_fitness(wire& out, const individual& ind);
// Reads what put_fitness wrote into `ind`; returns the word after it, or
// null when the words run out before `end`.
const wire_word* get_fitness(const wire_word* from, const wire_word* end, individual& ind);

// Words of put_fitness for one individual.
inline constexpr int fitness_words = 9;

// A batch: begin_batch empties `out` and writes the header (individuals,
// cells, constants), which put_individual keeps up to date.
void begin_batch(wire& out);
// An individual with one tree for each tree of `layout`.
void put_individual(wire& out, const program_layout& layout, const individual& ind);

// The individuals of one batch, ready for evaluation.
struct individual_batch {
  vorlo::vector<individual> individuals;
  vorlo::vector<tree> trees;  // one per tree of the layout per individual
  vorlo::vector<tree_cell> cells;
  vorlo::vector<erc_block> constants;
};

// For each function set, its entries by index (the position the kernel gave
// each entry before it sorted the set): what a node's index stands for.
struct entry_index {
  const program_layout* layout = nullptr;  // the layout indexed
  vorlo::vector<vorlo::vector<const function_def*>> by_set;
};
entry_index index_function_sets(const program_layout& layout);

// Reads a whole batch. False (batch unusable) when the words do not hold a
// batch of trees of this run's function sets.
bool get_batch(const wire_word* from, const wire_word* end, const entry_index& entries,
               individual_batch& batch);

}  // namespace vorlo
