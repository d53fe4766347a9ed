// The trail world: reading the trail file at set-up, printing grids, the
// walk of each evaluation context, and releasing it all at tear-down (the
// initialize, open_context, close_context and uninitialize hooks).
#include "ant/world.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "ant/ant.h"
#include "kernel/base/memory.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/text_codec.h"

namespace vorlo {

ant_world world;

namespace {

eval_context* replay = nullptr;

// Larger grids are refused: every evaluation context keeps one beside the
// trail and refills it for every evaluation, so a trail this size (2048 by
// 2048) is far beyond any useful run, and a mistyped size is refused at once
// instead of costing seconds and hundreds of megabytes.
constexpr long long max_trail_cells = 1LL << 22;

unsigned char* allocate_grid() {
  auto* grid = static_cast<unsigned char*>(mem_alloc(grid_size()));
  std::memset(grid, cell_empty, grid_size());
  return grid;
}

template <class T>
void free_block(T*& block) {
  if (block == nullptr) return;
  mem_free(block);
  block = nullptr;
}

// The neighbour table of the world's size: each cell's four neighbours, with
// the steps of east, north, west and south wrapped around the edges.
void make_neighbour_table() {
  static constexpr int column_step[4] = {1, 0, -1, 0};
  static constexpr int row_step[4] = {0, -1, 0, 1};
  const int w = world.width;
  const int h = world.height;
  world.next_cell = static_cast<std::uint32_t*>(mem_alloc(sizeof(std::uint32_t) * 4 * grid_size()));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int d = 0; d < 4; ++d) {
        const int nx = (x + column_step[d] + w) % w;
        const int ny = (y + row_step[d] + h) % h;
        world.next_cell[4 * (y * w + x) + d] = static_cast<std::uint32_t>(ny * w + nx);
      }
}

// One number of the trail's size: white space and a sign may stand before
// it; false when there are no digits or the value does not fit an int.
bool read_int(std::FILE* file, int& value) {
  std::int64_t v = 0;
  if (read_decimal(file, required_decimal, INT_MIN, INT_MAX, &v) != decimal_status::ok)
    return false;
  value = static_cast<int>(v);
  return true;
}

void skip_line(std::FILE* file) {
  int c;
  do c = std::fgetc(file);
  while (c != EOF && c != '\n');
}

// Row lines: '#' within the width is food, anything else an empty cell, so a
// carriage return before the line feed of a file written elsewhere never
// becomes food; it is simply part of the line end.
void read_rows(std::FILE* file) {
  int row = 0;
  int column = 0;
  for (int c = std::fgetc(file); c != EOF && row < world.height; c = std::fgetc(file)) {
    if (c == '\n') {
      ++row;
      column = 0;
      continue;
    }
    if (c == '#' && column < world.width) {
      world.trail[row * world.width + column] = cell_food;
      ++world.food_total;
    }
    ++column;
  }
}

void read_max_time() {
  world.max_time = 400;
  const char* text = get_parameter("app.maxtime");
  if (text == nullptr) return;
  world.max_time = text_to_int(text);
  if (world.max_time < 1) fatal_error("\"app.maxtime\" must be positive.");
}

string folder_text(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path shown =
      folder.empty() ? std::filesystem::current_path(error) : folder;
  return string(error ? "." : shown.c_str());
}

// The trail is looked for where the run stands; a relative name that is not
// there is then looked for beside the parameter file that named it, so that
// an example runs from the repository's root as well as from its own folder.
// A trail found that way is entered under the path that found it, so that
// checkpoints and the run's parameter record find it again.
std::FILE* open_trail(const char* name) {
  std::FILE* file = std::fopen(name, "r");
  if (file != nullptr) return file;
  const char* source = parameter_source("app.trail");
  const std::filesystem::path trail(name);
  if (source == nullptr || trail.is_absolute()) {
    fatal_error("can't open \"%s\" (\"app.trail\", looked for in %s).", name,
                folder_text({}).c_str());
  }
  const std::filesystem::path beside = std::filesystem::path(source).parent_path();
  const string path((beside / trail).c_str());
  file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    fatal_error("can't open \"%s\" (\"app.trail\", looked for in %s and in %s).", name,
                folder_text({}).c_str(), folder_text(beside).c_str());
  }
  add_parameter("app.trail", path.c_str(), copy_name | copy_value);
  return file;
}

void read_trail() {
  const char* name = get_parameter("app.trail");
  if (name == nullptr) fatal_error("\"app.trail\" not specified.");
  std::FILE* file = open_trail(name);
  int width = 0;
  int height = 0;
  if (!read_int(file, width) || !read_int(file, height) || width < 1 || height < 1 ||
      static_cast<long long>(width) * height > max_trail_cells) {
    std::fclose(file);
    fatal_error("bad trail size.");
  }
  world.width = width;
  world.height = height;
  world.trail = allocate_grid();
  world.food_total = 0;
  skip_line(file);
  read_rows(file);
  std::fclose(file);
  make_neighbour_table();
  print_grid(out_prg, world.trail);
}

}  // namespace

void print_grid(int stream, const unsigned char* grid) {
  if (!detail_at_least(50)) return;
  static const char symbols[] = ".#xENWS";
  constexpr int indent = 5;
  // One line of the width, filled in place row after row.
  string line(indent + world.width + 1, ' ');
  line.back() = '\n';
  for (int r = 0; r < world.height; ++r) {
    const unsigned char* row = grid + static_cast<std::size_t>(r) * world.width;
    for (int c = 0; c < world.width; ++c) line[indent + c] = symbols[row[c]];
    write_text(stream, 50, line.c_str());
  }
}

eval_context& replay_context(const program_layout& layout) {
  if (replay == nullptr) {
    replay = mem_new<eval_context>(layout);
    ant_open_context(*replay);
  }
  return *replay;
}

int ant_initialize(int /*restarted*/) {
  read_max_time();
  read_trail();
  return 0;
}

int ant_open_context(eval_context& context) {
  open_context_state<ant_walk>(context);
  walk_of(context).grid = allocate_grid();
  return 0;
}

void ant_close_context(eval_context& context) {
  if (context.app_state == nullptr) return;
  free_block(walk_of(context).grid);
  close_context_state<ant_walk>(context);
}

void ant_uninitialize() {
  if (replay != nullptr) {
    ant_close_context(*replay);
    mem_delete(replay);
    replay = nullptr;
  }
  free_block(world.trail);
  free_block(world.next_cell);
}

}  // namespace vorlo
