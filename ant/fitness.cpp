// The ant's fitness: the program runs again and again from the start of the
// trail until its time is used up or all food is eaten. A pass that takes no
// step (a loaded tree whose action places hold only sensors) would repeat
// forever, so such a pass ends the evaluation as well.
#include <cstring>

#include "ant/world.h"
#include "kernel/app_hooks/app_hooks.h"
#include "kernel/population/population.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"

namespace vorlo {

namespace {

void reset_world() {
  for (int r = 0; r < world.height; ++r) std::memcpy(world.grid[r], world.trail[r], world.width);
  world.x = 0;
  world.y = 0;
  world.heading = heading_east;
  world.eaten = 0;
  world.time = 0;
}

}  // namespace

void app_evaluate_individual(individual* ind) {
  set_current_individual(ind);
  reset_world();
  const tree_cell* program = ind->trees[0].cells;
  while (world.time < world.max_time && world.eaten < world.food_total) {
    const int before = world.time;
    evaluate_tree(program, 0);
    if (world.time == before) break;
  }
  ind->hits = world.eaten;
  ind->raw_fitness = world.eaten;
  ind->standardized_fitness = world.food_total - world.eaten;
  ind->adjusted_fitness = 1.0 / (1.0 + ind->standardized_fitness);
  ind->needs_evaluation = 0;
}

}  // namespace vorlo
