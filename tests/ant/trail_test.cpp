// Reading and printing trails, and the fatal errors of the ant's set-up.
#include <ostream>
#include <string>
#include <vector>

#include "tests/ant/ant_fixture.h"

namespace vorlo::testing {
namespace {

// Feeds trail texts to the ant's set-up and compares the global world it fills with the expected
// grid, food count and time limit, or expects a fatal message. This helper turns the row-major
// cells of world.trail back into text, with '#' for food and '.' for everything else. It reads
// whatever world holds, so a test must call start or start_with before it. The parameterized
// suites take one case per trail text, and the remaining tests cover printing and parameters.
std::vector<std::string> trail_rows() {
  std::vector<std::string> rows;
  for (int r = 0; r < world.height; ++r) {
    std::string row;
    for (int c = 0; c < world.width; ++c)
      row += world.trail[r * world.width + c] == cell_food ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

struct trail_case {
  // Also the source of the test's name, through case_name, so it should differ between cases.
  const char* what;
  std::string file;
  // The expected grid; comparing it with trail_rows also checks the height and the width.
  std::vector<std::string> rows;
  int food;
};

// Shown by what it stands for, in failure messages and case lists.
void PrintTo(const trail_case& c, std::ostream* out) { *out << c.what; }

class TrailShapes : public AntTest, public ::testing::WithParamInterface<trail_case> {};

TEST_P(TrailShapes, ReadsCellsRowByRow) {
  start(GetParam().file);
  EXPECT_EQ(trail_rows(), GetParam().rows);
  EXPECT_EQ(world.food_total, GetParam().food);
  // No app.maxtime is passed to start here, so 400 is the limit a trail gets without one.
  EXPECT_EQ(world.max_time, 400);
}

// 40 characters with the second '#' at column 35. Read at width 32, that one must be dropped,
// which leaves one food cell and not two.
const std::string long_row = "#" + std::string(34, '.') + "#" + std::string(4, '.');

// Cells the text doesn't supply are empty: at size 3 by 2, the lines "#" and ".#" become "#.." and
// ".#.", with 2 food cells. Text beyond the grid is ignored, so "##" after the last row adds no
// food.
INSTANTIATE_TEST_SUITE_P(
    Trail, TrailShapes,
    ::testing::Values(
        trail_case{"plain", "3 2\n#.#\n..#\n", {"#.#", "..#"}, 3},
        trail_case{"numbers on two lines, text after them",
                   "3\n2 a comment\n#.#\n..#\n",
                   {"#.#", "..#"},
                   3},
        trail_case{"line longer than the width",
                   "32 1\n" + long_row + "\n",
                   {"#" + std::string(31, '.')},
                   1},
        trail_case{"file ends after the first row", "2 3\n##\n", {"##", "..", ".."}, 2},
        trail_case{"short lines and no last line end", "3 2\n#\n.#", {"#..", ".#."}, 2},
        trail_case{"lines after the last row", "2 1\n.#\n##\n", {".#"}, 1},
        trail_case{"carriage returns before line ends", "3 2\r\n#.#\r\n..#\r\n", {"#.#", "..#"}, 3},
        trail_case{"other characters are empty", "4 1\nx#o \n", {".#.."}, 1}),
    [](const auto& info) { return test_support::case_name(info.param.what); });

TEST_F(AntTest, SantaFeTrailHas89FoodCellsAndPrintsInTheProgramReport) {
  set_parameters({{"app.trail", santa_fe().c_str()}});
  start_with({});
  EXPECT_EQ(world.width, 32);
  EXPECT_EQ(world.height, 32);
  EXPECT_EQ(world.food_total, 89);
  EXPECT_EQ(world.trail[0], cell_empty);
  std::string expected;
  for (const std::string& row : trail_rows()) expected += "     " + row + "\n";
  EXPECT_EQ(session().report(".prg"), expected);
  // 38 is five blanks, 32 cells and the line end. The literal row checks the output independently
  // of trail_rows, which built the expected text above.
  EXPECT_EQ(expected.substr(0, 38), "     .###............................\n");
}

TEST_F(AntTest, TrailIsNotPrintedBelowDetail50) {
  // 49 is the highest level that must leave the report empty.
  start("3 2\n#.#\n..#\n", {{"output.detail", "49"}});
  EXPECT_EQ(session().report(".prg"), "");
}

TEST_F(AntTest, MaxTimeIsReadWhenGiven) {
  start("1 1\n#\n", {{"app.maxtime", "12"}});
  EXPECT_EQ(world.max_time, 12);
}

class SetupFailure : public AntTest,
                     public ::testing::WithParamInterface<std::pair<std::string, const char*>> {};

TEST_P(SetupFailure, SizeIsRefused) { EXPECT_FATAL(start(GetParam().first), GetParam().second); }

// The large sizes aim at overflow. 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits,
// giving a plausible 3 by 1 trail. 100000 fits an int, but 100000 x 100000 cells do not.
INSTANTIATE_TEST_SUITE_P(
    Trail, SetupFailure,
    ::testing::Values(std::pair<std::string, const char*>{"0 10\n", "bad trail size."},
                      std::pair<std::string, const char*>{"10 0\n", "bad trail size."},
                      std::pair<std::string, const char*>{"-3 4\n", "bad trail size."},
                      std::pair<std::string, const char*>{"x 3\n", "bad trail size."},
                      std::pair<std::string, const char*>{"3\n", "bad trail size."},
                      std::pair<std::string, const char*>{"", "bad trail size."},
                      std::pair<std::string, const char*>{"99999999999 3\n", "bad trail size."},
                      std::pair<std::string, const char*>{"3 4294967297\n", "bad trail size."},
                      std::pair<std::string, const char*>{"100000 100000\n", "bad trail size."}),
    [](const auto& info) { return test_support::case_name(info.param.first); });

TEST_F(AntTest, MaxTimeMustBePositive) {
  EXPECT_FATAL(start("1 1\n#\n", {{"app.maxtime", "0"}}), "\"app.maxtime\" must be positive.");
  EXPECT_FATAL(start("1 1\n#\n", {{"app.maxtime", "-5"}}), "\"app.maxtime\" must be positive.");
}

TEST_F(AntTest, TrailMustBeNamedAndReadable) {
  EXPECT_FATAL(start_with({}), "\"app.trail\" not specified.");
  std::string missing = session().path("missing.trl");
  // The expected text stops before the list of folders, which depends on where the test runs.
  EXPECT_FATAL(start_with({{"app.trail", missing.c_str()}}),
               "can't open \"" + missing + "\" (\"app.trail\", looked for in ");
}

}  // namespace
}  // namespace vorlo::testing
