// The whole program on the islands example: the printed plan, migration on
// the "multiple.exch_gen" schedule (never after generation 0 nor after the
// last generation), per-subpopulation report lines before the total lines,
// and plan errors ending the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace {

using vorlo::test_support::lines_of;
using vorlo::test_support::read_file;
using vorlo::test_support::run_in_folder;

// Defined by the build as a string literal. It has to come before the two paths below, which are
// put together from it when the program starts.
const std::string source_dir = VORLO_SOURCE_DIR;
const std::string islands = source_dir + "/examples/ant/islands.params";
const std::string santafe = source_dir + "/examples/ant/santafe.params";

// Runs the program in a fresh folder with an example made small: 20
// individuals per subpopulation, 6 generations, exchanges after every second
// generation.
class islands_run : public ::testing::Test {
 protected:
  // The arguments pass through a shell, so the paths are quoted to stay in one piece. The result
  // is the program's exit status: 0 for a finished run, 1 after a fatal error.
  int run(const std::string& arguments, const std::string& example = islands) {
    return run_in_folder(folder_.string(), VORLO_BINARY,
                         "-f '" + example + "' -p app.trail='" + source_dir +
                             "/examples/ant/santafe.trl' -p pop_size=20 -p max_generations=6"
                             " -p multiple.exch_gen=2 " +
                             arguments);
  }

  std::string output(const char* name) const { return read_file(folder_ / name); }

  // Must stay declared before folder_, which is initialized from it; members are initialized in
  // the order of their declaration.
  vorlo::test_support::scratch_folder scratch_{"islands_run"};
  const std::filesystem::path folder_ = scratch_.path();
};

TEST_F(islands_run, PrintsTheRingPlan) {
  ASSERT_EQ(run(""), 0) << output("stderr.txt");
  std::string plan = "building subpopulation exchange topology:\n    4 exchange(s) total.\n";
  // Exchange n sends from subpopulation n to n % 4 + 1: 1 to 2, 2 to 3, 3 to 4, and 4 back to 1,
  // which closes the ring.
  for (int n = 1; n <= 4; ++n)
    plan += "    exchange " + std::to_string(n) + ":\n        replace 5 individual(s) in subpop " +
            std::to_string(n % 4 + 1) + " (selected by worst)\n" +
            "        with individual(s) from subpop " + std::to_string(n) + " (selected by best)\n";
  EXPECT_NE(output("vorlo.sys").find(plan), std::string::npos) << output("vorlo.sys");
  EXPECT_EQ(output("stdout.txt"), output("vorlo.sys"));
  // The memory summary is part of the same file; zero here means that the plan and the migrated
  // individuals were released by the end of the run.
  EXPECT_NE(output("vorlo.sys").find("           not freed:      0\n"), std::string::npos);
}

TEST_F(islands_run, ExchangesOnScheduleButNotAfterGenerationZeroOrTheLast) {
  ASSERT_EQ(run(""), 0) << output("stderr.txt");
  std::vector<int> exchanged_after;
  // An exchange reported ahead of the first generation heading would be recorded as -1 and fail
  // the comparison.
  int generation = -1;
  for (const std::string& line : lines_of(output("vorlo.sys"))) {
    // The heading's prefix is 15 characters long, so the generation number starts at offset 15.
    if (line.rfind("=== generation ", 0) == 0) generation = std::atoi(line.c_str() + 15);
    if (line == "    subpopulation exchange complete.") exchanged_after.push_back(generation);
  }
  // Of the multiples of 2 from 0 to 6, the first and the last are left out: generation 0 has no
  // exchange, and after generation 6 no further one would use it.
  EXPECT_EQ(exchanged_after, (std::vector<int>{2, 4}));
}

TEST_F(islands_run, ReportsEachSubpopulationBeforeTheWholePopulation) {
  ASSERT_EQ(run(""), 0) << output("stderr.txt");
  std::vector<std::string> lines = lines_of(output("vorlo.stt"));
  // Generations 0 to 6 make seven groups, each with four subpopulation lines and one total line.
  ASSERT_EQ(lines.size(), 7u * 5u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::istringstream fields(lines[k]);
    int generation = -1, subpop = -1;
    fields >> generation >> subpop;
    EXPECT_EQ(generation, static_cast<int>(k / 5)) << lines[k];
    EXPECT_EQ(subpop, static_cast<int>((k + 1) % 5)) << lines[k];
  }
  EXPECT_NE(output("vorlo.bst").find("\n           subpopulation: "), std::string::npos);
}

TEST_F(islands_run, MigrationChangesOnlyTheGenerationsAfterIt) {
  ASSERT_EQ(run(""), 0) << output("stderr.txt");
  // Read before the second run, which writes its own vorlo.stt in the same folder.
  std::vector<std::string> migrating = lines_of(output("vorlo.stt"));
  ASSERT_EQ(run("-p multiple.exchanges=0"), 0) << output("stderr.txt");
  std::vector<std::string> isolated = lines_of(output("vorlo.stt"));
  ASSERT_EQ(migrating.size(), isolated.size());
  // Generations 0 to 2 are reported before the first exchange; "best" and
  // "worst" draw no random numbers, so they agree line for line.
  for (std::size_t k = 0; k < 3 * 5; ++k) EXPECT_EQ(migrating[k], isolated[k]);
  // Without this check the test would also pass if the exchanges had no effect at all.
  EXPECT_NE(migrating, isolated);
}

TEST_F(islands_run, ResumedRunRepeatsTheExchangeThatFollowedItsCheckpoint) {
  ASSERT_EQ(run("-p checkpoint.interval=2"), 0) << output("stderr.txt");
  std::vector<std::string> uninterrupted = lines_of(output("vorlo.stt"));
  // Started directly and not through run(), since the resumed run gets nothing but the checkpoint.
  // That was taken at generation 2 before its exchange, so the statistics can match only if the
  // exchange is done again with the same result.
  ASSERT_EQ(run_in_folder(folder_.string(), VORLO_BINARY, "-c gp000002.ckp"), 0)
      << output("stderr.txt");
  // The plan is not in the checkpoint: it is built again from its parameters.
  EXPECT_NE(output("vorlo.sys").find("    4 exchange(s) total.\n"), std::string::npos);
  // Resumed where it ran, it goes on with its own .stt file after generation 2.
  EXPECT_EQ(lines_of(output("vorlo.stt")), uninterrupted);
}

TEST_F(islands_run, TreeByTreeExchangeRuns) {
  // The stream is a temporary that is closed at the end of this statement, so the file is complete
  // before the program opens it. The santafe example is used here, so the subpopulations and the
  // exchange are set in this file.
  std::ofstream(folder_ / "per_tree.params")
      << "multiple.subpops = 2\nmultiple.exchanges = 1\n"
         "exch[1].to = 1\nexch[1].toselect = inverse_fitness\nexch[1].count = 3\n"
         "exch[1].from.tree[0] = 2\nexch[1].fromselect.tree[0] = tournament, size=3\n";
  ASSERT_EQ(run("-f per_tree.params", santafe), 0) << output("stderr.txt");
  EXPECT_NE(output("vorlo.sys")
                .find("    1 exchange(s) total.\n"
                      "    exchange 1:\n"
                      "        replace 3 individual(s) in subpop 1 (selected by "
                      "inverse_fitness)\n"
                      "        tree 0: from subpop 2 (selected by tournament, "
                      "size=3)\n"),
            std::string::npos)
      << output("vorlo.sys");
  EXPECT_NE(output("vorlo.sys").find("           not freed:      0\n"), std::string::npos);
}

TEST_F(islands_run, PlanErrorsEndTheRunBeforeEvolution) {
  // The quotes keep the shell from treating the brackets as a file pattern. With four
  // subpopulations 9 is out of range; the error in exchange 3 is still reported, because the run
  // ends only after the whole plan was checked.
  EXPECT_EQ(run("-p 'exch[2].to=9' -p 'exch[3].toselect=bestest'"), 1);
  std::string sys = output("vorlo.sys");
  EXPECT_NE(sys.find("ERROR: \"exch[2].to\" is out of range.\n\n"
                     "ERROR: \"exch[3].toselect\": \"bestest\" is not a selection method.\n"
                     "FATAL ERROR: Errors occurred while building topology.  Aborting.\n"),
            std::string::npos)
      << sys;
  EXPECT_EQ(sys.find("starting evolution."), std::string::npos);
  EXPECT_EQ(output("stderr.txt"), "exiting due to fatal error.\n");
}

}  // namespace
