// The whole program with breeding tables of all three operators: a run that
// completes the same way twice and releases everything, and a table whose
// problems are all listed before the run ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell.h"

namespace {

using vorlo::test_support::read_file;
using vorlo::test_support::run_in_folder;
using vorlo::test_support::write_file;

const std::string source_dir = VORLO_SOURCE_DIR;

// Runs the Santa Fe example, made small, in a fresh folder of the run's
// `name`, with the breeding settings of `parameters` (one "name = value" per
// line).
class breeding_run : public ::testing::Test {
 protected:
  int run(const std::string& name, const std::string& parameters) {
    folder_ = scratch_.file(name);
    std::filesystem::create_directories(folder_);
    write_file(folder_ + "/breeding.params", parameters);
    return run_in_folder(folder_, VORLO_BINARY,
                         "-f '" + source_dir + "/examples/ant/santafe.params' -f breeding.params" +
                             " -p app.trail='" + source_dir + "/examples/ant/santafe.trl'" +
                             " -p pop_size=60 -p max_generations=8");
  }

  std::string output(const char* name) const { return read_file(folder_ + "/" + name); }

  vorlo::test_support::scratch_folder scratch_{"breeding_run"};
  std::string folder_;
};

const char* const all_operators =
    "probabilistic_operators = off\n"
    "max_depth = 7\n"
    "max_nodes = 50\n"
    "breed_phases = 3\n"
    "breed[1].operator = crossover, select=(tournament, size=4), keep_trying=on, num_times=4\n"
    "breed[1].rate = 0.6\n"
    "breed[2].operator = mutation, select=fitness, depth=1-3, method=grow\n"
    "breed[2].rate = 0.3\n"
    "breed[3].operator = reproduction, select=best\n"
    "breed[3].rate = 0.1\n";

TEST_F(breeding_run, AllOperatorsRunReproduciblyAndReleaseEverything) {
  ASSERT_EQ(run("first", all_operators), 0) << output("stderr.txt");
  std::string first_stt = output("vorlo.stt");
  std::string first_his = output("vorlo.his");
  EXPECT_NE(output("vorlo.sys").find("           not freed:      0\n"), std::string::npos)
      << output("vorlo.sys");
  ASSERT_EQ(run("second", all_operators), 0) << output("stderr.txt");
  EXPECT_EQ(output("vorlo.stt"), first_stt);
  EXPECT_EQ(output("vorlo.his"), first_his);
}

TEST_F(breeding_run, TableProblemsAreAllListedBeforeTheRunEnds) {
  EXPECT_EQ(run("bad",
                "breed_phases = 3\n"
                "breed[1].operator = crossover, select=fitness, keep_trying=sometimes\n"
                "breed[1].rate = 0.9\n"
                "breed[2].operator = mutation, select=fitness, depth=6-2\n"
                "breed[2].rate = 0.1\n"
                "breed[3].operator = reproduction\n"),
            1);
  std::string sys = output("vorlo.sys");
  std::string expected =
      "ERROR: crossover: \"sometimes\" is not a valid setting for \"keep_trying\".\n"
      "ERROR: mutation: bad depth range.\n\n"
      "ERROR: reproduction: no selection method specified.\n"
      "ERROR: no value specified for \"subpop[1].breed[3].rate\".\n"
      "FATAL ERROR: Errors have occurred, aborting.\n";
  EXPECT_NE(sys.find(expected), std::string::npos) << sys;
}

}  // namespace
