// Black-box runs of the built program on the Santa Fe example: the report
// files of a whole run, their settings, several subpopulations, the fatal
// best-of list setting, reproducibility and a resumed run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace {

namespace fs = std::filesystem;

using vorlo::test_support::count_of;
using vorlo::test_support::lines_of;
using vorlo::test_support::read_file;
using vorlo::test_support::run_in_folder;

// Extraction with >> splits on whitespace, so padding between columns and the blank that ends a
// table line add no field: "3 0 1.5 " counts as 3.
int field_count(const std::string& line) {
  std::istringstream in(line);
  int n = 0;
  for (std::string field; in >> field;) ++n;
  return n;
}

// Every test gets its own scratch folder, and a test that runs the program more than once can give
// each run a subfolder, so the fixed report names of one run do not overwrite another's. All
// checks read the files a finished process left behind.
class RunTest : public ::testing::Test {
 protected:
  // Runs the Santa Fe example in the test's folder with extra options;
  // returns the exit status.
  int run(const std::string& options, const std::string& folder = ".") {
    const fs::path where = dir_ / folder;
    fs::create_directories(where);
    const std::string source = VORLO_SOURCE_DIR;
    // The test's options come last on the command line. Options take effect from left to right, so
    // a -p given here overrides the value read from santafe.params.
    return run_in_folder(where.string(), VORLO_BINARY,
                         "-f '" + source + "/examples/ant/santafe.params' -p 'app.trail=" + source +
                             "/examples/ant/santafe.trl' " + options);
  }

  std::string file(const std::string& name, const std::string& folder = ".") const {
    return read_file(dir_ / folder / name);
  }

  vorlo::test_support::scratch_folder scratch_{"vorlo_run"};
  // Initialised from scratch_, so it must stay declared after it: members are constructed in
  // declaration order.
  const fs::path dir_ = scratch_.path();
};

TEST_F(RunTest, WholeExampleRunLeavesTheReportsOfEveryGeneration) {
  ASSERT_EQ(run(""), 0);
  const auto table = lines_of(file("vorlo.stt"));
  // Generations 0 to 50 are both included, which makes 51 lines.
  ASSERT_EQ(table.size(), 51u);
  for (std::size_t g = 0; g < table.size(); ++g) {
    EXPECT_EQ(field_count(table[g]), 20) << table[g];
    // rfind with position 0 can only match at the start, so this is a prefix test. The second
    // column is the subpopulation, where 0 stands for the whole population.
    EXPECT_EQ(table[g].rfind(std::to_string(g) + " 0 ", 0), 0u) << table[g];
    EXPECT_EQ(table[g].back(), ' ');
  }
  const std::string history = file("vorlo.his");
  EXPECT_EQ(count_of(history, "=== BEST-OF-RUN ===\n      current generation: "), 51);
  EXPECT_EQ(count_of(history, "TOP INDIVIDUAL:\n\n\n\n-- #1 --\n"), 51);
  EXPECT_NE(history.find("      current generation: 50\n"), std::string::npos);

  const std::string best = file("vorlo.bst");
  EXPECT_EQ(best.rfind("=== BEST-OF-RUN ===\n              generation: ", 0), 0u);
  EXPECT_EQ(count_of(best, "=== BEST-OF-RUN ==="), 1);
  EXPECT_EQ(best.find("subpopulation:"), std::string::npos);
  EXPECT_NE(best.find("\nTREE:\n"), std::string::npos);
  EXPECT_NE(best.find("BEST OF RUN INDIVIDUAL:\n   time taken: "), std::string::npos);
  EXPECT_NE(best.find("path: \n"), std::string::npos);
  EXPECT_EQ(file("vorlo.gen"), "");

  const std::string sys = file("vorlo.sys");
  EXPECT_NE(
      sys.find("\n\nstarting evolution.\nno checkpointing will be done.\n=== generation 0.\n"),
      std::string::npos);
  EXPECT_EQ(count_of(sys, "    evaluation complete.  ("), 51);
  // The last generation is evaluated but not bred, hence one breeding fewer than the 51
  // evaluations.
  EXPECT_EQ(count_of(sys, "    breeding complete.    ("), 50);
  EXPECT_NE(sys.find("           not freed:      0\n"), std::string::npos);
}

TEST_F(RunTest, DetailSettingsChooseTheReports) {
  ASSERT_EQ(run("-p max_generations=2 -p pop_size=40 -p output.detail=90"), 0);
  // max_generations=2 covers generations 0, 1 and 2, so each per-generation block appears three
  // times.
  EXPECT_EQ(count_of(file("vorlo.gen"), "=== GENERATION "), 3);
  EXPECT_EQ(count_of(file("vorlo.gen"), "    total population:\n        generation:\n"), 3);
  EXPECT_EQ(count_of(file("vorlo.prg"), "    total population:\n        generation stats:\n"), 3);
  EXPECT_EQ(count_of(file("vorlo.gen"), "subpopulation"), 0);
  // The run figure adds up the generations: 3 generations of 40 individuals with one tree each
  // give 120.
  EXPECT_NE(file("vorlo.gen").find("        run:    (120 trees)\n"), std::string::npos);

  ASSERT_EQ(run("-p max_generations=2 -p pop_size=40 -p output.detail=10", "terse"), 0);
  const std::string history = file("vorlo.his", "terse");
  // At detail 10 the history keeps a heading for each generation but loses the individuals and
  // their trees, and the table stays empty.
  EXPECT_EQ(count_of(history, "=== BEST-OF-RUN ==="), 3);
  EXPECT_EQ(history.find("TOP"), std::string::npos);
  EXPECT_EQ(history.find("TREE:"), std::string::npos);
  EXPECT_EQ(file("vorlo.stt", "terse"), "");

  // A level that is not a whole integer ends the run before its first
  // generation instead of being read as some other level.
  for (const std::string bad : {"word", "50x", "5 0", "99999999999"}) {
    // Each value defeats a different shortcut: "word" has no digits, "50x" and "5 0" would pass as
    // 50 and 5 if only the leading number were read, and the last is beyond the range of a 32-bit
    // int. The value doubles as the folder name, so every failing run has its own log.
    ASSERT_EQ(run("-p 'output.detail=" + bad + "'", bad), 1) << bad;
    const std::string log = file("vorlo.sys", bad);
    EXPECT_NE(log.find("FATAL ERROR: \"output.detail\" must be an integer, not \"" + bad + "\".\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("=== generation 0."), std::string::npos) << log;
  }
}

TEST_F(RunTest, TableIntervalDigitsAndBestOfListLength) {
  ASSERT_EQ(run("-p max_generations=12 -p pop_size=40 -p output.stt_interval=5 -p output.digits=2 "
                "-p output.bestn=3"),
            0);
  const auto table = lines_of(file("vorlo.stt"));
  // Lines appear for multiples of 5 only, so generations 0, 5 and 10 are listed and the final
  // generation 12 gets no line of its own.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].rfind("0 0 ", 0), 0u);
  EXPECT_EQ(table[1].rfind("5 0 ", 0), 0u);
  EXPECT_EQ(table[2].rfind("10 0 ", 0), 0u);
  std::istringstream fields(table[2]);
  std::vector<std::string> f;
  for (std::string x; fields >> x;) f.push_back(x);
  ASSERT_EQ(f.size(), 20u);
  for (int i : {2, 3, 4, 11, 12, 13})
    EXPECT_EQ(f[i].size() - f[i].find('.'), 3u) << f[i];                             // two decimals
  // The difference counts the point together with the decimals: "0.125" has size 5 and its point
  // at index 1, giving 4. These columns carry one decimal more than output.digits asks for.
  for (int i : {5, 6, 14, 15}) EXPECT_EQ(f[i].size() - f[i].find('.'), 4u) << f[i];  // three

  const std::string best = file("vorlo.bst");
  EXPECT_NE(best.find("TOP 3 INDIVIDUALS (in order):\n\n\n\n-- #1 --\n"), std::string::npos);
  EXPECT_NE(best.find("\n\n-- #3 --\n"), std::string::npos);
  EXPECT_EQ(best.find("-- #4 --"), std::string::npos);
  EXPECT_EQ(count_of(best, "\nTREE:\n"), 3);
  // The table interval does not thin out the history: generations 0 to 12 give 13 lists.
  EXPECT_EQ(count_of(file("vorlo.his"), "TOP 3 INDIVIDUALS (in order):"), 13);
}

TEST_F(RunTest, SeveralSubpopulationsGetTheirOwnLinesAndBlocks) {
  ASSERT_EQ(run("-p max_generations=3 -p pop_size=30 -p multiple.subpops=2 -p multiple.exch_gen=2 "
                "-p output.detail=90"),
            0);
  const auto table = lines_of(file("vorlo.stt"));
  // Four generations with three lines each: subpopulation 1, subpopulation 2, then the line
  // numbered 0 for both together. That order is what the 3 * g offsets below rely on.
  ASSERT_EQ(table.size(), 12u);
  for (int g = 0; g <= 3; ++g) {
    EXPECT_EQ(table[3 * g].rfind(std::to_string(g) + " 1 ", 0), 0u);
    EXPECT_EQ(table[3 * g + 1].rfind(std::to_string(g) + " 2 ", 0), 0u);
    EXPECT_EQ(table[3 * g + 2].rfind(std::to_string(g) + " 0 ", 0), 0u);
  }
  EXPECT_EQ(count_of(file("vorlo.gen"), "    subpopulation 2:\n        generation:\n"), 4);
  EXPECT_EQ(count_of(file("vorlo.prg"), "    subpopulation 1:\n        generation stats:\n"), 4);
  EXPECT_NE(file("vorlo.gen").find("        run:   (30 trees)\n"), std::string::npos);
  EXPECT_NE(file("vorlo.bst").find("           subpopulation: "), std::string::npos);
  EXPECT_EQ(count_of(file("vorlo.sys"), "    subpopulation exchange complete.\n"), 1);
}

TEST_F(RunTest, BestOfListLongerThanASubpopulationIsRefused) {
  // One more than the subpopulation holds is the smallest length that must be refused. The reason
  // goes to the log, while standard error gets only the closing line.
  EXPECT_EQ(run("-p pop_size=5 -p output.bestn=6"), 1);
  EXPECT_NE(file("vorlo.sys")
                .find("FATAL ERROR: \"output.bestn\" is 6, larger than the 5 individuals of "
                      "subpopulation 1.\n"),
            std::string::npos);
  EXPECT_EQ(file("stderr.txt"), "exiting due to fatal error.\n");
}

// A negative "output.digits" gives six decimals, as "%.*lf" does; a value
// too large for the reports ends the run before generation 0 is evaluated.
TEST_F(RunTest, NegativeDigitsGiveSixDecimalsAndTooManyAreRefusedAtStartUp) {
  ASSERT_EQ(run("-p max_generations=1 -p pop_size=20 -p output.digits=-1"), 0);
  const auto table = lines_of(file("vorlo.stt"));
  ASSERT_EQ(table.size(), 2u);
  std::istringstream fields(table[1]);
  std::vector<std::string> f;
  for (std::string x; fields >> x;) f.push_back(x);
  ASSERT_EQ(f.size(), 20u);
  // Seven characters from the point to the end are the point and six decimals.
  for (int i : {2, 3, 4, 11, 12, 13}) EXPECT_EQ(f[i].size() - f[i].find('.'), 7u) << f[i];

  // This run shares its folder with the successful one above, whose log does contain generation 0.
  // The last check therefore also depends on the log being started afresh instead of appended to.
  EXPECT_EQ(run("-p pop_size=20 -p output.digits=101"), 1);
  const std::string log = file("vorlo.sys");
  EXPECT_NE(log.find("FATAL ERROR: \"output.digits\" must be at most 100.\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("=== generation 0."), std::string::npos) << log;
}

TEST_F(RunTest, SameSeedGivesTheSameReportsAndAResumedRunContinuesExactly) {
  const std::string options =
      "-p max_generations=6 -p pop_size=60 -p output.detail=90 -p checkpoint.interval=3";
  // Two runs with identical options in separate folders must agree byte for byte. The .sys log is
  // left out of the comparison because it also reports elapsed times.
  ASSERT_EQ(run(options, "a"), 0);
  ASSERT_EQ(run(options, "b"), 0);
  for (const char* name : {"vorlo.stt", "vorlo.his", "vorlo.bst", "vorlo.gen", "vorlo.prg"}) {
    EXPECT_EQ(file(name, "a"), file(name, "b")) << name;
  }
  ASSERT_TRUE(fs::exists(dir_ / "a" / "gp000003.ckp"));
  ASSERT_TRUE(fs::exists(dir_ / "a" / "gp000006.ckp"));

  // The resumed run gets its own folder because it writes a gp000006.ckp too, which is compared
  // with the one in "a" at the end.
  ASSERT_EQ(run("-c '" + (dir_ / "a" / "gp000003.ckp").string() + "' " + options, "resumed"), 0);
  const std::string sys = file("vorlo.sys", "resumed");
  // The checkpoint of generation 3 is taken after its evaluation, so the resumed run starts by
  // breeding and then evaluates only generations 4, 5 and 6.
  EXPECT_NE(sys.find("=== generation 3.\n    breeding complete."), std::string::npos);
  EXPECT_EQ(count_of(sys, "    evaluation complete."), 3);

  const auto whole = lines_of(file("vorlo.stt", "a"));
  const auto resumed = lines_of(file("vorlo.stt", "resumed"));
  ASSERT_EQ(resumed.size(), 3u);
  // The full table has one line per generation starting at 0, so a line's index is its generation
  // and the resumed lines match indices 4 to 6.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(resumed[k], whole[4 + k]);
  EXPECT_EQ(file("vorlo.bst", "resumed"), file("vorlo.bst", "a"));
  const std::string history = file("vorlo.his", "a");
  // The heading "=== BEST-OF-RUN ===" and its newline take 20 characters. Stepping back by 20 from
  // the generation line makes the expected tail start at the heading of generation 4.
  EXPECT_EQ(file("vorlo.his", "resumed"),
            history.substr(history.find("      current generation: 4\n") - 20));
  const std::string gen = file("vorlo.gen", "a");
  EXPECT_EQ(file("vorlo.gen", "resumed"), gen.substr(gen.find("=== GENERATION 4 ===")));
  // Same generator state, population and statistics (the parameters are
  // listed in another order after a restart).
  const auto state = [&](const char* folder) {
    const std::string text = file("gp000006.ckp", folder);
    const auto global = text.find("section: global");
    // Joins the text from the global section up to the parameter section with everything from the
    // erc section on, leaving out what lies between.
    return text.substr(global, text.find("section: parameter") - global) +
           text.substr(text.find("section: erc"));
  };
  // Comparing inside EXPECT_TRUE means a mismatch reports just false, where EXPECT_EQ would print
  // both checkpoint texts.
  EXPECT_TRUE(state("resumed") == state("a"));
}

}  // namespace
