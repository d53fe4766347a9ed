// The ant's primitives, function set, fitness and best-of-run report, held
// to hand-worked small trails and to the reference ant of the fixture.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ant/primitives.h"
#include "kernel/evaluation/local_evaluation.h"
#include "kernel/programs/generate.h"
#include "kernel/programs/tree_text.h"
#include "kernel/report/stats.h"
#include "tests/ant/ant_fixture.h"

namespace vorlo::testing {
namespace {

// The grid of `walk` as print_grid writes it.
std::string grid_text(const ant_walk& walk) {
  // A cell's value is the index into this string, so the order here must match the values the ant
  // stores in its grid, 0 to 6.
  static const char symbols[] = ".#xENWS";
  std::string text;
  for (int r = 0; r < world.height; ++r) {
    // Five blanks before and a newline after make each row width + 6 characters; the report size
    // checked in the best-of-run test counts on that.
    text += "     ";
    for (int c = 0; c < world.width; ++c) text += symbols[walk.grid[r * world.width + c]];
    text += "\n";
  }
  return text;
}

std::vector<std::string> santa_fe_rows() {
  std::string text = read_file(std::string(VORLO_SOURCE_DIR) + "/examples/ant/santafe.trl");
  std::vector<std::string> rows;
  // Starts after the first line, which holds the width and height rather than cells.
  std::size_t at = text.find('\n') + 1;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    rows.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

// The one-move program is run again until no food is left. The ant starts on column 0 facing east,
// so two passes eat both cells: standardized fitness is 2 - 2 = 0 and adjusted fitness 1 / (1 + 0)
// = 1.
TEST_F(AntTest, MoveEatsAlongTheRowAndSetsEveryFitnessField) {
  start("3 1\n.##\n");
  auto p = individual_of(session(), {" move"});
  individual& ind = evaluate(p);
  EXPECT_EQ(walk().time, 2);
  EXPECT_EQ(walk().eaten, 2);
  EXPECT_EQ(ind.hits, 2);
  EXPECT_EQ(ind.raw_fitness, 2.0);
  EXPECT_EQ(ind.standardized_fitness, 0.0);
  EXPECT_EQ(ind.adjusted_fitness, 1.0);
  EXPECT_EQ(ind.needs_evaluation, 0);
  // The start cell is marked as visited too, and the ant's own cell shows its heading instead of
  // the food it ate there.
  EXPECT_EQ(grid_text(walk()), "     xxE\n");
  // Holds grid_text to the application's own printing, since the best-of-run test builds its
  // expected path with grid_text.
  print_grid(out_prg, walk().grid);
  EXPECT_NE(session().report(".prg").find("     xxE\n"), std::string::npos);
}

// No time limit is set, so the default of 400 applies. Both food cells remain, which gives a
// standardized fitness of 2 and an adjusted one of 1 / (1 + 2).
TEST_F(AntTest, TurningForeverUsesAllTheTime) {
  start("3 1\n.##\n");
  auto p = individual_of(session(), {" right"});
  individual& ind = evaluate(p);
  EXPECT_EQ(walk().time, 400);
  EXPECT_EQ(ind.standardized_fitness, 2.0);
  EXPECT_DOUBLE_EQ(ind.adjusted_fitness, 1.0 / 3.0);
  EXPECT_EQ(walk().heading, heading_east);  // 400 quarter turns
}

// One trail and program with the state expected at the end. The cases fill it by position, so the
// order of the fields matters; x is the column and y the row, and `what` also gives the case its
// test name.
struct run_case {
  const char* what;
  std::string trail;
  const char* program;
  int max_time;
  int time, eaten, x, y, heading;
};

// Shown by what it stands for, in failure messages and case lists.
void PrintTo(const run_case& c, std::ostream* out) { *out << c.what; }

class SmallTrails : public AntTest, public ::testing::WithParamInterface<run_case> {};

TEST_P(SmallTrails, EndsWhereWorkedOutByHand) {
  const run_case& c = GetParam();
  // The text made by to_string lives until this whole statement ends, so its pointer stays valid
  // throughout start(). The if-food-ahead primitive is off by default and is switched on for the
  // cases that use it.
  start(c.trail,
        {{"app.maxtime", std::to_string(c.max_time).c_str()}, {"app.use_if-food-ahead", "yes"}});
  auto p = individual_of(session(), {c.program});
  evaluate(p);
  EXPECT_EQ(walk().time, c.time);
  EXPECT_EQ(walk().eaten, c.eaten);
  // A cell number is row * width + column, so the remainder is the column and the quotient the
  // row.
  EXPECT_EQ(walk().cell % world.width, c.x);
  EXPECT_EQ(walk().cell / world.width, c.y);
  EXPECT_EQ(walk().heading, c.heading);
}

// The ant starts at row 0, column 0, facing east, and both its steps and its sensors wrap at the
// edges. In the start cell case, 400 moves on a row of three end on column 400 % 3 = 1; the lost
// food still counts as uneaten, so only the time limit ends the run.
INSTANTIATE_TEST_SUITE_P(
    Ant, SmallTrails,
    ::testing::Values(
        run_case{"if takes the move branch while food lies ahead", "3 1\n.##\n",
                 " (if food-ahead move right)", 400, 2, 2, 2, 0, heading_east},
        run_case{"heading north from row 0 looks at and steps to the last row", "1 3\n.\n.\n#\n",
                 " (progn2 left (if food-ahead move right))", 400, 2, 1, 0, 2, heading_north},
        run_case{"and evaluates its second argument after a false first one", "3 1\n..#\n",
                 " (if (and food-ahead move) left right)", 2, 2, 0, 1, 0, heading_south},
        run_case{"out of time inside progn3: the rest does nothing", "5 1\n.####\n",
                 " (progn3 move move move)", 2, 2, 2, 2, 0, heading_east},
        run_case{"a pass that takes no step ends the evaluation", "2 1\n.#\n",
                 " (progn2 food-ahead food-left)", 400, 0, 0, 0, 0, heading_east},
        run_case{"food on the start cell is lost when the ant first leaves it", "3 1\n#..\n",
                 " move", 400, 400, 0, 1, 0, heading_east},
        run_case{"food-behind looks west when facing east", "3 3\n..#\n...\n...\n",
                 " (if food-behind left right)", 1, 1, 0, 0, 0, heading_north},
        run_case{"food-left looks north", "3 3\n...\n...\n#..\n", " (if food-left left right)", 1,
                 1, 0, 0, 0, heading_north},
        run_case{"food-right looks south", "3 3\n...\n#..\n...\n", " (if food-right left right)", 1,
                 1, 0, 0, 0, heading_north},
        run_case{"a sensor with no food beside it", "3 3\n.#.\n...\n...\n",
                 " (if food-right left right)", 1, 1, 0, 0, 0, heading_south},
        run_case{"eaten food is gone for the sensors", "4 1\n.#.#\n",
                 " (progn3 move move (if food-behind left right))", 3, 3, 1, 2, 0, heading_south},
        run_case{"or and not", "3 1\n..#\n", " (if (or food-ahead (not food-ahead)) left right)", 1,
                 1, 0, 0, 0, heading_north},
        run_case{"if-food-ahead takes its first action while food lies ahead", "3 1\n.##\n",
                 " (if-food-ahead move right)", 400, 2, 2, 2, 0, heading_east},
        run_case{"if-food-ahead takes its second action without food ahead", "3 2\n...\n..#\n",
                 " (if-food-ahead move right)", 1, 1, 0, 0, 0, heading_south},
        run_case{"if-food-ahead does nothing once the time is used up", "3 1\n.#.\n",
                 " (progn2 move (if-food-ahead move right))", 1, 1, 1, 1, 0, heading_east}),
    [](const auto& info) { return test_support::case_name(info.param.what); });

TEST_F(AntTest, ClassicProgramOnSantaFeMatchesTheReferenceAnt) {
  // The reference ant here and a separate simulator agree: 80 cells within
  // 400 steps, all 89 after 543 steps when 600 are allowed.
  const int known_time[] = {400, 543};
  // Paired by index with known_time: max_time / 600 is an integer division, giving 0 for 400 and 1
  // for 600.
  const int known_eaten[] = {80, 89};
  for (int max_time : {400, 600}) {
    SCOPED_TRACE(max_time);
    set_parameters({{"app.trail", santa_fe().c_str()}});
    // Start-up happens on the first pass only; the second keeps the same session and changes just
    // the limit held in `world`.
    if (max_time == 400) start_with({});
    world.max_time = max_time;
    auto p = individual_of(session(), {classic_program});
    individual& ind = evaluate(p);
    reference_ant::outcome expected =
        reference_ant(santa_fe_rows(), 32, max_time).run(classic_program);
    EXPECT_EQ(walk().eaten, expected.eaten);
    EXPECT_EQ(walk().time, expected.time);
    EXPECT_EQ(ind.hits, expected.eaten);
    // Standardized fitness is the food left on the trail, out of 89 cells.
    EXPECT_EQ(ind.standardized_fitness, 89.0 - expected.eaten);
    EXPECT_EQ(walk().time, known_time[max_time / 600]);
    EXPECT_EQ(walk().eaten, known_eaten[max_time / 600]);
  }
}

// Testing for food takes no time in either form, so the walk must come to the same 400 steps and
// 80 cells as the program written with if and food-ahead.
TEST_F(AntTest, KozasFormOfTheClassicProgramEatsAlike) {
  set_parameters({{"app.trail", santa_fe().c_str()}});
  // The trail must be set before this call, which opens the application stage where the trail is
  // read.
  start_with(koza_primitives);
  auto p = individual_of(session(), {koza_program});
  individual& ind = evaluate(p);
  EXPECT_EQ(walk().time, 400);
  EXPECT_EQ(ind.hits, 80);
}

// The parameter chooses the function set: true for the six primitives, false for the extended set.
class RandomPrograms : public AntTest, public ::testing::WithParamInterface<bool> {};

// Random trees of the extended set, and of Koza's six primitives.
TEST_P(RandomPrograms, OnSantaFeMatchTheReferenceAnt) {
  set_parameters({{"app.trail", santa_fe().c_str()}});
  if (GetParam())
    start_with(koza_primitives);
  else
    start_with({});
  // A fixed seed keeps the programs the same from one run to the next, so a mismatch can be
  // reproduced.
  seed_random(run_random, 7);
  // One reference serves the whole loop because run() rebuilds its grid and clears its position
  // and counters each time.
  reference_ant reference(santa_fe_rows(), 32, 400);
  for (int i = 0; i < 300; ++i) {
    reset_space(session().storage().spaces[0]);
    // The third argument cycles through 2 to 7, so each value gets 50 of the 300 trees. The space
    // is reset first, as every tree is grown in the same one.
    ASSERT_EQ(generate_grow(session().storage().spaces[0], session().storage().constants, 2 + i % 6,
                            layout().sets[0], 0),
              0);
    population_ptr p(allocate_population(layout(), 1));
    tree_from_space(session().storage().spaces[0], p->individuals[0].trees[0]);
    char* text = nullptr;
    std::size_t size = 0;
    // The stream sets `text` and `size` reliably only once it is flushed or closed, so the close
    // comes before they are read. The buffer belongs to the caller and is freed after its
    // characters are copied into `program`.
    std::FILE* out = open_memstream(&text, &size);
    write_tree_text(p->individuals[0].trees[0].cells, erc_indexes_by_block{}, out);
    std::fclose(out);
    std::string program(text, size);
    std::free(text);
    // A failure then prints the program that caused it, and the ASSERTs below stop at the first
    // mismatch.
    SCOPED_TRACE(program);
    evaluate(p);
    reference_ant::outcome expected = reference.run(program);
    ASSERT_EQ(walk().eaten, expected.eaten);
    ASSERT_EQ(walk().time, expected.time);
  }
}

INSTANTIATE_TEST_SUITE_P(Ant, RandomPrograms, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "KozasSix" : "ExtendedSet"; });

TEST_F(AntTest, KozasSixPrimitivesMakeTheWholeSet) {
  start("1 1\n#\n", koza_primitives);
  const function_set& set = layout().sets[0];
  EXPECT_EQ(set.size, 6);
  // The functions are progn2, progn3 and if-food-ahead; the terminals are move, right and left.
  // With no boolean primitive left, both boolean counts must be 0.
  EXPECT_EQ(set.typed_function_count[type_action], 3);
  EXPECT_EQ(set.typed_terminal_count[type_action], 3);
  EXPECT_EQ(set.typed_function_count[type_boolean] + set.typed_terminal_count[type_boolean], 0);
  // The setting was given as "true" but is recorded as "1".
  EXPECT_STREQ(get_parameter("app.use_if-food-ahead"), "1");
  EXPECT_NE(
      session().report(".sys").find("    set 0: progn2 progn3 move right left if-food-ahead\n"),
      std::string::npos);
}

TEST_F(AntTest, FunctionSetHas13EntriesWithoutProgn4) {
  start("1 1\n#\n");
  const function_set& set = layout().sets[0];
  EXPECT_EQ(set.size, 13);
  // Functions take arguments: if, progn2 and progn3 are actions, while and, or and not are
  // booleans. The terminals are three actions and four food sensors, so 6 + 7 = 13.
  EXPECT_EQ(set.function_count, 6);
  EXPECT_EQ(set.terminal_count, 7);
  EXPECT_EQ(set.typed_function_count[type_action], 3);
  EXPECT_EQ(set.typed_terminal_count[type_action], 3);
  EXPECT_EQ(set.typed_function_count[type_boolean], 3);
  EXPECT_EQ(set.typed_terminal_count[type_boolean], 4);
  EXPECT_EQ(layout().tree_count, 1);
  EXPECT_STREQ(layout().trees[0].name, "TREE");
  EXPECT_EQ(layout().trees[0].return_type, type_action);
  // Unlike if-food-ahead below, this switch is recorded even when nobody sets it.
  EXPECT_STREQ(get_parameter("app.use_progn4"), "0");
  // Off unless asked for, and then not even recorded, so that the parameters
  // (and with them every checkpoint) stay as they were before it existed.
  EXPECT_EQ(get_parameter("app.use_if-food-ahead"), nullptr);
  EXPECT_NE(
      session().report(".sys").find(
          "    set 0: if food-ahead food-behind food-left food-right and or not progn2 progn3 "
          "move right left\n"),
      std::string::npos);
}

// The new function is listed after the 13 default entries, and brings the action functions from
// three to four.
TEST_F(AntTest, Progn4JoinsTheSetOnRequest) {
  start("1 1\n#\n", {{"app.use_progn4", "yes"}});
  EXPECT_EQ(layout().sets[0].size, 14);
  EXPECT_EQ(layout().sets[0].typed_function_count[type_action], 4);
  EXPECT_NE(session().report(".sys").find("move right left progn4\n"), std::string::npos);
}

TEST_F(AntTest, Progn4RunsItsFourActions) {
  // Four time steps allow exactly one pass: two moves eat along row 0, the turn faces south, and
  // the last move eats the food in row 1.
  start("3 2\n.##\n..#\n", {{"app.use_progn4", "1"}, {"app.maxtime", "4"}});
  auto p = individual_of(session(), {" (progn4 move move right move)"});
  evaluate(p);
  EXPECT_EQ(walk().eaten, 3);
  EXPECT_EQ(walk().cell / world.width, 1);
}

TEST_F(AntTest, PrimitivesCanBeSwitchedOff) {
  start("1 1\n#\n", {{"app.use_food-behind", "0"}, {"app.use_progn4", "on"}});
  // One primitive leaves and one joins, so the size equals the default 13; the sensor count, down
  // from 4 to 3, shows which kind was removed.
  EXPECT_EQ(layout().sets[0].size, 13);
  EXPECT_EQ(layout().sets[0].typed_terminal_count[type_boolean], 3);
}

TEST_F(AntTest, BestOfRunReportReplaysTheBestIndividual) {
  set_parameters({{"app.trail", santa_fe().c_str()}});
  start_with({});
  auto p = individual_of(session(), {classic_program});
  individual& best = p->individuals[0];
  // Values no evaluation would give: the report must get its figures by replaying the program, and
  // the checks at the end show that the saved individual was left untouched.
  best.raw_fitness = -1;
  best.hits = -1;
  best.needs_evaluation = 7;
  saved_individual saved{&best, 1, nullptr};
  saved_individual* bestn[] = {&saved};
  stats_record run{};
  run.bestn_count = 1;
  run.bestn = bestn;

  // The replay context is made for the layout of the run's populations.
  population* held[] = {p.get()};
  subpop_set subpops{1, held};
  EXPECT_EQ(application().end_of_generation(3, &subpops, 1, nullptr, &run), 0);

  reference_ant::outcome expected = reference_ant(santa_fe_rows(), 32, 400).run(classic_program);
  std::string report = session().report(".bst");
  std::string head = "BEST OF RUN INDIVIDUAL:\n   time taken: " + std::to_string(expected.time) +
                     "/400\nfood consumed: " + std::to_string(expected.eaten) + "/89\npath: \n";
  // This test never evaluates in its own context, so the path is taken from the replay context
  // that the report used.
  EXPECT_EQ(report, head + grid_text(walk_of(replay_context(layout()))));
  // The grid has 32 rows of 5 + 32 + 1 = 38 characters.
  EXPECT_EQ(report.size(), head.size() + 32 * 38);
  EXPECT_EQ(best.raw_fitness, -1);
  EXPECT_EQ(best.hits, -1);
  EXPECT_EQ(best.needs_evaluation, 7);
}

}  // namespace
}  // namespace vorlo::testing
