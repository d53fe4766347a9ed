// The ant's world: the trail read once at set-up, the working grid of the
// current evaluation with the ant's path marked on it, and the ant's position,
// heading and counters. One global record, shared by the primitives, the
// fitness routine and the best-of-run report.
#pragma once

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

struct ant_world {
  int width = 0;
  int height = 0;
  unsigned char** trail = nullptr;  // height rows of width cells, as read
  int x = 0;
  int y = 0;
  int heading = heading_east;
  int time = 0;
  int max_time = 400;
  int eaten = 0;
  int food_total = 0;
  unsigned char** grid = nullptr;  // working copy for the current evaluation
};

extern ant_world world;

// Writes the grid row by row, each row as five blanks and one character per
// cell, on the given output stream at detail level 50.
void print_grid(int stream, unsigned char* const* rows, int width, int height);

// The cell next to (x, y) in direction d (0 east, 1 north, 2 west, 3 south),
// wrapping around both edges of the grid.
inline void neighbour(int d, int& x, int& y) {
  switch (d & 3) {
    case heading_east: x = x + 1 == world.width ? 0 : x + 1; break;
    case heading_north: y = y == 0 ? world.height - 1 : y - 1; break;
    case heading_west: x = x == 0 ? world.width - 1 : x - 1; break;
    default: y = y + 1 == world.height ? 0 : y + 1; break;
  }
}

}  // namespace vorlo
