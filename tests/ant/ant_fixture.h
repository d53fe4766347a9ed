// A fixture that runs the ant's set-up on a trail written by the test, and a
// small ant simulator of its own that the tests hold the application to.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ant/ant.h"
#include "ant/world.h"
#include "kernel/evaluation/local_evaluation.h"
#include "kernel/programs/interpreter.h"
#include "tests/population/kernel_session.h"

namespace vorlo::testing {

class AntTest : public ::testing::Test {
 protected:
  // Writes the trail file, then builds the function set and reads the trail
  // as start-up does.
  void start(const std::string& trail_text, settings extra = {}) {
    std::string trail = session_->path("trail.trl");
    write_file(trail, trail_text);
    set_parameters({{"app.trail", trail.c_str()}});
    start_with(extra);
  }
  void start_with(settings values) {
    set_parameters(values);
    use_application(ant_application);
    session_->open(run_stage::application);
    if (context_ == nullptr) {
      context_ = std::make_unique<eval_context>(session_->layout());
      application().open_context(*context_);
    }
  }
  void TearDown() override {
    if (context_ != nullptr) application().close_context(*context_);
    context_.reset();
    session_.reset();
  }

  // The test's evaluation context, opened by the ant as the kernel opens its
  // own, and the individual of `p` evaluated in it.
  eval_context& context() { return *context_; }
  individual& evaluate(population_ptr& p) {
    evaluate_individual(context(), &p->individuals[0]);
    return p->individuals[0];
  }
  // The walk of the last evaluation.
  const ant_walk& walk() { return walk_of(context()); }

  std::string santa_fe() const {
    return std::string(VORLO_SOURCE_DIR) + "/examples/ant/santafe.trl";
  }
  kernel_session& session() { return *session_; }
  const program_layout& layout() { return session_->layout(); }

 private:
  std::unique_ptr<kernel_session> session_ = std::make_unique<kernel_session>();
  std::unique_ptr<eval_context> context_;
};

// The ant as its rules read, written without any of the kernel: programs are
// parsed from their text form and walked as nested lists.
class reference_ant {
 public:
  struct outcome {
    int time;
    int eaten;
  };

  // `rows` holds the trail, '#' for food.
  reference_ant(std::vector<std::string> rows, int width, int max_time)
      : rows_(std::move(rows)), width_(width), max_time_(max_time) {}

  outcome run(const std::string& program) {
    std::size_t at = 0;
    node root = parse(program, at);
    grid_.assign(rows_.size(), std::vector<char>(width_, '.'));
    int food = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r)
      for (int c = 0; c < width_ && c < static_cast<int>(rows_[r].size()); ++c)
        if (rows_[r][c] == '#') {
          grid_[r][c] = '#';
          ++food;
        }
    x_ = y_ = facing_ = time_ = eaten_ = 0;
    while (time_ < max_time_ && eaten_ < food) {
      int before = time_;
      eval(root);
      if (time_ == before) break;
    }
    return {time_, eaten_};
  }

 private:
  struct node {
    std::string name;
    std::vector<node> args;
  };

  static node parse(const std::string& s, std::size_t& at) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\n')) ++at;
    node n;
    if (s[at] == '(') {
      ++at;
      while (s[at] != ' ' && s[at] != ')') n.name += s[at++];
      for (;;) {
        while (s[at] == ' ' || s[at] == '\n') ++at;
        if (s[at] == ')') break;
        n.args.push_back(parse(s, at));
      }
      ++at;
    } else {
      while (at < s.size() && s[at] != ' ' && s[at] != ')' && s[at] != '\n') n.name += s[at++];
    }
    return n;
  }

  int height() const { return static_cast<int>(rows_.size()); }
  // Column and row offsets for east, north, west, south.
  void step(int direction, int& x, int& y) const {
    static const int dx[] = {1, 0, -1, 0};
    static const int dy[] = {0, -1, 0, 1};
    x = (x + dx[direction % 4] + width_) % width_;
    y = (y + dy[direction % 4] + height()) % height();
  }
  bool food_at(int direction) const {
    int x = x_, y = y_;
    step(direction, x, y);
    return grid_[y][x] == '#';
  }
  int eval(const node& n) {
    const std::string& f = n.name;
    bool timed = f == "if" || f == "if-food-ahead" || f == "move" || f == "left" || f == "right" ||
                 f.rfind("food-", 0) == 0;
    if (timed && time_ >= max_time_) return 0;
    if (f == "if") return eval(eval(n.args[0]) ? n.args[1] : n.args[2]), 0;
    if (f == "if-food-ahead") return eval(food_at(facing_) ? n.args[0] : n.args[1]), 0;
    if (f == "food-ahead") return food_at(facing_);
    if (f == "food-left") return food_at(facing_ + 1);
    if (f == "food-behind") return food_at(facing_ + 2);
    if (f == "food-right") return food_at(facing_ + 3);
    if (f == "move") {
      ++time_;
      grid_[y_][x_] = 'x';
      step(facing_, x_, y_);
      if (grid_[y_][x_] == '#') ++eaten_;
      grid_[y_][x_] = 'A';
      return 0;
    }
    if (f == "left" || f == "right") {
      ++time_;
      facing_ = (facing_ + (f == "left" ? 1 : 3)) % 4;
      return 0;
    }
    std::vector<int> values;
    for (const node& a : n.args) values.push_back(eval(a));
    if (f == "and") return values[0] && values[1];
    if (f == "or") return values[0] || values[1];
    if (f == "not") return !values[0];
    return 0;  // the progn sequences
  }

  std::vector<std::string> rows_;
  int width_;
  int max_time_;
  std::vector<std::vector<char>> grid_;
  int x_ = 0, y_ = 0, facing_ = 0, time_ = 0, eaten_ = 0;
};

// Koza's classic program for the Santa Fe trail.
inline const char* const classic_program =
    " (if food-ahead move (progn3 left (progn2 (if food-ahead move right) (progn2 right (progn2 "
    "left right))) (progn2 (if food-ahead move left) move)))";

// The same program in Koza's own primitives.
inline const char* const koza_program =
    " (if-food-ahead move (progn3 left (progn2 (if-food-ahead move right) (progn2 right (progn2 "
    "left right))) (progn2 (if-food-ahead move left) move)))";

// The settings that leave Koza's six primitives, as examples/ant/koza.params
// has them.
inline const settings koza_primitives = {
    {"app.use_if-food-ahead", "true"},
    {"app.use_if", "0"},
    {"app.use_food-ahead", "0"},
    {"app.use_food-behind", "0"},
    {"app.use_food-left", "0"},
    {"app.use_food-right", "0"},
    {"app.use_and", "0"},
    {"app.use_or", "0"},
    {"app.use_not", "0"},
};

}  // namespace vorlo::testing
