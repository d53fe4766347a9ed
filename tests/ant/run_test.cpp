// The built program on the Santa Fe example, run from a folder laid out as
// `make run` lays it out, and the set-up errors as a user meets them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/population/kernel_session.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell.h"

namespace vorlo::testing {
namespace {

// Runs the built binary through the shell in a scratch folder and checks its exit status and the
// files it leaves behind. The constructor copies the trail to examples/ant under the scratch root
// before a test body starts, while the parameter file is read from the source tree. A test calls
// run first, then reads output and reports through file, which looks in the same runs/santafe
// folder.
class RunTest : public ::testing::Test {
 protected:
  RunTest() {
    std::string trail = read_file(std::string(VORLO_SOURCE_DIR) + "/examples/ant/santafe.trl");
    std::filesystem::create_directories(root_.file("examples/ant"));
    std::filesystem::create_directories(folder());
    write_file(root_.file("examples/ant/santafe.trl"), trail);
  }

  // Runs the program in runs/santafe with the example's parameters and the
  // extra arguments; keeps standard output in out.txt.
  int run(const std::string& arguments) {
    // The cd comes first so that the reports and both redirections land in the scratch folder; if
    // it fails, && keeps the program from starting. The arguments stay unquoted so that the shell
    // splits "-p name=value" into two words.
    return test_support::exit_status_of("cd '" + folder() +
                                        "' && '" VORLO_BINARY "' -f '" VORLO_SOURCE_DIR
                                        "/examples/ant/santafe.params' " +
                                        arguments + " > out.txt 2> err.txt");
  }
  std::string folder() const { return root_.file("runs/santafe"); }
  std::string file(const char* name) const { return read_file(folder() + "/" + name); }

 private:
  test_support::scratch_folder root_{"vorlo_run"};
};

TEST_F(RunTest, SantaFeExampleRunsAndReportsTheBestAnt) {
  ASSERT_EQ(run("-p max_generations=2"), 0) << file("err.txt");
  // rfind with position 0 tests for a prefix: the result is 0 just when the report starts with
  // this row.
  EXPECT_EQ(file("vorlo.prg").rfind("     .###............................\n", 0), 0u);
  std::string best = file("vorlo.bst");
  std::size_t at = best.find("BEST OF RUN INDIVIDUAL:\n   time taken: ");
  // An assertion, because sscanf below would otherwise read from an offset of npos.
  ASSERT_NE(at, std::string::npos) << best;
  int time = 0, max_time = 0, eaten = 0, food = 0;
  // A result of 4 means that all labels up to the last number matched; text after that number does
  // not affect the count.
  ASSERT_EQ(std::sscanf(best.c_str() + at,
                        "BEST OF RUN INDIVIDUAL:\n   time taken: %d/%d\nfood consumed: %d/%d\n",
                        &time, &max_time, &eaten, &food),
            4);
  EXPECT_EQ(max_time, 400);
  EXPECT_EQ(food, 89);
  EXPECT_GT(eaten, 0);
  EXPECT_NE(best.find("/89\npath: \n     "), std::string::npos);
  EXPECT_NE(file("vorlo.sys").find("not freed:      0\n"), std::string::npos);
  EXPECT_NE(file("out.txt").find("    initial population(s) complete.\n"), std::string::npos);
}

TEST_F(RunTest, SetUpErrorsEndTheRunWithTheirMessage) {
  struct failure {
    const char* arguments;
    const char* message;
  };
  const failure failures[] = {
      {"-p app.trail=missing.trl",
       "FATAL ERROR: can't open \"missing.trl\" (\"app.trail\", looked for in "},
      {"-p app.maxtime=0", "FATAL ERROR: \"app.maxtime\" must be positive.\n"},
      {"-p pop_size=0", "FATAL ERROR: \"0\" is not a valid value for \"pop_size\".\n"},
      {"-p init.depth=6-2", "FATAL ERROR: \"init.tree[0].depth\" is malformed.\n"},
      {"-p init.method=Grow",
       "FATAL ERROR: \"init.tree[0].method\": \"Grow\" is not a known generation method.\n"},
  };
  // The shell empties out.txt before each run, so a message found there comes from the current
  // arguments.
  for (const failure& f : failures) {
    SCOPED_TRACE(f.arguments);
    EXPECT_EQ(run(f.arguments), 1);
    EXPECT_NE(file("out.txt").find(f.message), std::string::npos) << file("out.txt");
    EXPECT_NE(file("vorlo.sys").find(f.message), std::string::npos);
  }
}

}  // namespace
}  // namespace vorlo::testing
