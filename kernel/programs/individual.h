// The individual: one tree per tree of the run's layout (tree_count trees)
// and the fitness fields that the application's evaluation fills in. The
// interpreter runs an individual's trees and the tree printer prints them;
// populations of individuals and what is done with them are one layer up,
// in kernel/population.
#pragma once

namespace vorlo {

struct tree;

// Bit of individual::flags marking an individual already taken during a
// subpopulation exchange.
inline constexpr int individual_taken_flag = 1;

struct individual {
  tree* trees = nullptr;  // one per tree of the layout, owned (in a population: its one
                          // block of records)
  double raw_fitness = 0.0;
  double standardized_fitness = 0.0;  // 0 is best
  double adjusted_fitness = 0.0;      // larger is better; used by selection
  int hits = 0;
  int needs_evaluation = 1;  // nonzero while the fitness fields are stale
  int flags = 0;
};

}  // namespace vorlo
