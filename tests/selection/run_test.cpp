// Selection inside whole runs of the program: every method carries a short
// ant run to its end with all memory released, and a method's option errors
// stop the run with their message in the run log.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell.h"

namespace {

using vorlo::test_support::exit_status_of;
using vorlo::test_support::read_file;

class SelectionRun : public ::testing::Test {
 protected:
  // Runs a short ant run in which both operators select with `method`;
  // returns the exit status.
  int run_with(const std::string& method) {
    return exit_status_of(
        std::string("cd '") + dir.path().string() + "' && '" + VORLO_BINARY + "' -q" +
        " -p pop_size=60 -p max_generations=3 -p random_seed=7 -p app.maxtime=100" +
        " -p app.trail=" + VORLO_SOURCE_DIR + "/examples/ant/santafe.trl" +
        " -p breed_phases=2 -p breed[1].rate=0.9 -p breed[2].rate=0.1" +
        " -p 'breed[1].operator=crossover, select=" + method + "'" +
        " -p 'breed[2].operator=reproduction, select=" + method + "'" +
        " -p output.basename=run 2>/dev/null");
  }

  std::string run_log() const { return read_file(dir.file("run.sys")); }

  vorlo::test_support::scratch_folder dir{"selection_run"};
};

TEST_F(SelectionRun, EveryMethodCompletesARunAndReleasesItsMemory) {
  for (const char* method : {"fitness", "(fitness_overselect, cutoff=0.5)", "(tournament, size=4)",
                             "inverse_fitness", "best", "worst", "random", "boltzman", "sigma"}) {
    ASSERT_EQ(run_with(method), 0) << method << "\n" << run_log();
    EXPECT_NE(run_log().find("           not freed:      0\n"), std::string::npos) << method;
  }
}

// A method's option errors are found while the breeding tables are built,
// before generation 0 is evaluated; each names the setting that holds the
// method text, and all of them are listed before the run ends.
TEST_F(SelectionRun, OptionErrorsEndTheRunBeforeTheFirstGeneration) {
  const struct {
    const char* method;
    const char* message;
  } cases[] = {
      {"(tournament, size=0)", "tournament size must be at least 1.  (tournament,size=0)\n"},
      {"(tournament, sise=3)", "unknown tournament option \"sise\".\n"},
      {"(fitness_overselect, cutoff=1.5)",
       "Overselected fitness cutoff out of range.  (fitness_overselect,cutoff=1.5)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_with(c.method), 1) << c.method;
    const std::string log = run_log();
    for (const char* parameter : {"breed[1].operator", "breed[2].operator"}) {
      EXPECT_NE(log.find(std::string("ERROR: \"") + parameter + "\": " + c.message),
                std::string::npos)
          << c.method << "\n"
          << log;
    }
    EXPECT_NE(log.find("FATAL ERROR: Errors have occurred, aborting.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("=== generation 0."), std::string::npos) << log;
  }
}

}  // namespace
