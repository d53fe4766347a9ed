// Routines of the ant's primitives, each acting on the walk of the context it
// runs in. The time rule: the actions, the sensors
// and `if` do nothing (and report no food) once the ant's time is used up;
// only move, left and right take time, one step each. The logical
// primitives and the progn sequences never look at the time: their
// arguments have already been evaluated, in order.
#include "ant/primitives.h"

#include "ant/world.h"
#include "kernel/programs/interpreter.h"

namespace vorlo {

namespace {

bool out_of_time(const ant_walk& walk) { return walk.time >= world.max_time; }

// 1 if the cell next to the ant in direction heading + turn holds uneaten
// food.
gp_value food_towards(const ant_walk& walk, int turn) {
  if (out_of_time(walk)) return 0;
  return walk.grid[neighbour(walk.cell, walk.heading + turn)] == cell_food ? 1 : 0;
}

gp_value food_ahead(eval_context& c, int, const call_argument*) {
  return food_towards(walk_of(c), 0);
}
gp_value food_left(eval_context& c, int, const call_argument*) {
  return food_towards(walk_of(c), 1);
}
gp_value food_behind(eval_context& c, int, const call_argument*) {
  return food_towards(walk_of(c), 2);
}
gp_value food_right(eval_context& c, int, const call_argument*) {
  return food_towards(walk_of(c), 3);
}

gp_value move_ahead(eval_context& c, int, const call_argument*) {
  ant_walk& walk = walk_of(c);
  if (out_of_time(walk)) return 0;
  ++walk.time;
  walk.grid[walk.cell] = cell_visited;
  walk.cell = neighbour(walk.cell, walk.heading);
  unsigned char& cell = walk.grid[walk.cell];
  if (cell == cell_food) ++walk.eaten;
  cell = static_cast<unsigned char>(cell_ant_east + walk.heading);
  return 0;
}

gp_value turn(ant_walk& walk, int by) {
  if (out_of_time(walk)) return 0;
  ++walk.time;
  walk.heading = (walk.heading + by) & 3;
  return 0;
}

gp_value turn_left(eval_context& c, int, const call_argument*) { return turn(walk_of(c), 1); }
gp_value turn_right(eval_context& c, int, const call_argument*) { return turn(walk_of(c), 3); }

// Lazy: only the branch chosen by the condition runs; the value is 0, as
// every action's, whatever the branch yields (a loaded tree, whose types are
// not checked, may hold a sensor there).
gp_value if_food(eval_context& c, int tree, const call_argument* args) {
  if (out_of_time(walk_of(c))) return 0;
  const tree_cell* branch =
      evaluate_tree(c, args[0].subtree, tree) != 0 ? args[1].subtree : args[2].subtree;
  evaluate_tree(c, branch, tree);
  return 0;
}

// Koza's form of the sensor test: two actions, the first when food lies
// ahead, the second otherwise; lazy and under the time rule like `if`.
gp_value if_food_ahead(eval_context& c, int tree, const call_argument* args) {
  const ant_walk& walk = walk_of(c);
  if (out_of_time(walk)) return 0;
  evaluate_tree(c, food_towards(walk, 0) != 0 ? args[0].subtree : args[1].subtree, tree);
  return 0;
}

gp_value and_(eval_context&, int, const call_argument* args) {
  return args[0].value != 0 && args[1].value != 0;
}
gp_value or_(eval_context&, int, const call_argument* args) {
  return args[0].value != 0 || args[1].value != 0;
}
gp_value not_(eval_context&, int, const call_argument* args) { return args[0].value == 0; }
gp_value progn(eval_context&, int, const call_argument*) { return 0; }

constexpr function_def terminal(primitive_code code, const char* name, int type) {
  return {code, nullptr, nullptr, 0, name, normal_terminal, -1, 0, type, {0, 0, 0, 0}};
}

constexpr function_def function(primitive_code code, const char* name, int kind, int arity,
                                int type, int a0, int a1 = 0, int a2 = 0, int a3 = 0) {
  return {code, nullptr, nullptr, arity, name, kind, -1, 0, type, {a0, a1, a2, a3}};
}

// The forms the kernel may run instead of the code (primitive_form). They
// hold because the time rule makes everything a branch can run do nothing
// once the time is used up: `if` and if-food-ahead, which then return at
// once, may as well run their condition (a sensor then reports no food, the
// logical primitives change nothing) and a branch.
constexpr function_def declared(function_def f, primitive_form form) {
  f.form = form;
  return f;
}

}  // namespace

const function_def ant_primitives[ant_primitive_count] = {
    declared(function(if_food, "if", lazy_function, 3, type_action, type_boolean, type_action,
                      type_action),
             conditional(0)),
    terminal(food_ahead, "food-ahead", type_boolean),
    terminal(food_behind, "food-behind", type_boolean),
    terminal(food_left, "food-left", type_boolean),
    terminal(food_right, "food-right", type_boolean),
    declared(function(and_, "and", eager_function, 2, type_boolean, type_boolean, type_boolean),
             conjunction()),
    declared(function(or_, "or", eager_function, 2, type_boolean, type_boolean, type_boolean),
             disjunction()),
    declared(function(not_, "not", eager_function, 1, type_boolean, type_boolean), negation()),
    declared(function(progn, "progn2", eager_function, 2, type_action, type_action, type_action),
             sequence(0)),
    declared(function(progn, "progn3", eager_function, 3, type_action, type_action, type_action,
                      type_action),
             sequence(0)),
    declared(terminal(move_ahead, "move", type_action), action(0)),
    declared(terminal(turn_right, "right", type_action), action(0)),
    declared(terminal(turn_left, "left", type_action), action(0)),
    declared(function(progn, "progn4", eager_function, 4, type_action, type_action, type_action,
                      type_action, type_action),
             sequence(0)),
    declared(function(if_food_ahead, "if-food-ahead", lazy_function, 2, type_action, type_action,
                      type_action),
             conditional_on(food_ahead, 0)),
};

}  // namespace vorlo
