// The ant's world: the trail read once at set-up, shared by every
// evaluation and read-only afterwards, and the walk of one evaluation (the
// working grid with the ant's path marked on it, the ant's position, heading
// and counters), kept in the evaluation's context so that walks on
// different threads never meet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/app_hooks/context_state.h"

namespace vorlo {

// Values of a grid cell; print_grid shows each with the character of the
// same index in ".#xENWS".
enum ant_cell : unsigned char {
  cell_empty = 0,
  cell_food = 1,
  cell_visited = 2,
  cell_ant_east = 3,  // + heading for the other three headings
};

// Headings, counted anticlockwise.
enum ant_heading : int { heading_east = 0, heading_north = 1, heading_west = 2, heading_south = 3 };

// Set up by ant_initialize, read-only while evaluations run. Grids are flat:
// the cell in column x of row y is at index y * width + x.
struct ant_world {
  int width = 0;
  int height = 0;
  unsigned char* trail = nullptr;  // width * height cells, as read
  // For each cell index and heading, the index of the neighbouring cell in
  // that direction, wrapping around both edges: entry 4 * cell + heading.
  // The sensors and `move` run it for every step, so a neighbour is one load.
  std::uint32_t* next_cell = nullptr;
  int max_time = 400;
  int food_total = 0;
};

extern ant_world world;

// One evaluation's walk, the application state of its context.
struct ant_walk {
  // Each context's walk is allocated after the grid of the one before, which
  // another thread writes; this keeps the counters off that grid's last
  // cache line.
  [[maybe_unused]] char separation[64] = {};
  int cell = 0;  // the ant's position, an index into the grid
  int heading = heading_east;
  int time = 0;
  int eaten = 0;
  unsigned char* grid = nullptr;  // the trail as this walk leaves it
};

inline ant_walk& walk_of(eval_context& context) { return context_state<ant_walk>(context); }

// The context the best-of-run report replays its individual in: made on
// first use for `layout` (the run's, as its populations hold it), released
// by ant_uninitialize.
eval_context& replay_context(const program_layout& layout);

// Writes a grid of the world's size row by row, each row as five blanks and
// one character per cell, on the given output stream at detail level 50.
void print_grid(int stream, const unsigned char* grid);

// Cells in a grid of the world's size.
inline std::size_t grid_size() { return static_cast<std::size_t>(world.width) * world.height; }

// The index of the cell next to `cell` in direction d (0 east, 1 north,
// 2 west, 3 south, taken modulo 4).
inline int neighbour(int cell, int d) {
  return static_cast<int>(world.next_cell[4 * cell + (d & 3)]);
}

}  // namespace vorlo
