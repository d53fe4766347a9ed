// The ant's fitness: the program runs again and again from the start of the
// trail until its time is used up or all food is eaten. A pass that takes no
// step (a loaded tree whose action places hold only sensors) would repeat
// forever, so such a pass ends the evaluation as well.
#include <cstring>

#include "ant/ant.h"
#include "ant/world.h"
#include "kernel/population/population.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"

namespace vorlo {

namespace {

void start_walk(ant_walk& walk) {
  std::memcpy(walk.grid, world.trail, grid_size());
  walk.cell = 0;
  walk.heading = heading_east;
  walk.eaten = 0;
  walk.time = 0;
}

}  // namespace

void ant_evaluate_individual(eval_context& context) {
  individual* ind = context.ind;
  ant_walk& walk = walk_of(context);
  start_walk(walk);
  const tree_cell* program = ind->trees[0].cells;
  while (walk.time < world.max_time && walk.eaten < world.food_total) {
    const int before = walk.time;
    evaluate_tree(context, program, 0);
    if (walk.time == before) break;
  }
  ind->hits = walk.eaten;
  ind->raw_fitness = walk.eaten;
  ind->standardized_fitness = world.food_total - walk.eaten;
  ind->adjusted_fitness = 1.0 / (1.0 + ind->standardized_fitness);
  ind->needs_evaluation = 0;
}

}  // namespace vorlo
