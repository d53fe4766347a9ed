// tools/vorlo-batch and tools/vorlo-summary: a batch of tiny runs gives the
// same reports as single runs of its seeds, is skipped when finished and
// resumed from a checkpoint when a run was cut short or stopped on request;
// failures are recorded; and the summary's success rates, effort, quartiles
// and rank-sum test on a hand-made batch are the figures worked out by hand.
// Skipped where GNU parallel, python3 or gnuplot are missing
// (.ci/install-deps installs them).
#include "tests/support/shell.h"
#include "tests/usability/program_runs.h"

namespace vorlo::usability {
namespace {

const std::string batch_tool = VORLO_SOURCE_DIR "/tools/vorlo-batch";
const std::string summary_tool = VORLO_SOURCE_DIR "/tools/vorlo-summary";
const std::string params = VORLO_SOURCE_DIR "/examples/ant/koza.params";
const std::string trail = VORLO_SOURCE_DIR "/examples/ant/santafe.trl";

void skip_without(const char* command) {
  if (test_support::exit_status_of(std::string("command -v ") + command + " > /dev/null 2>&1") != 0)
    GTEST_SKIP() << command << " is not installed";
}

// The settings of every tiny run below, as the batch passes them on.
const std::vector<std::string> tiny = {"-p", "pop_size=20",          "-p", "max_generations=4",
                                       "-p", "checkpoint.interval=2"};

int batch(const fs::path& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {params, "--vorlo", VORLO_BINARY});
  return run_to_end(folder, batch_tool, arguments);
}

// A single run of `seed` in `folder` with the settings the batch gives it.
void single_run(const fs::path& folder, int seed) {
  std::vector<std::string> arguments = {
      "-p", "checkpoint.interval=10", "-f", params,
      "-p", "output.basename=vorlo",  "-p", "checkpoint.filename=gp%06d.ckp",
      "-p", "app.trail=" + trail};
  arguments.insert(arguments.end(), tiny.begin(), tiny.end());
  arguments.insert(arguments.end(), {"-p", "random_seed=" + std::to_string(seed)});
  ASSERT_EQ(run_to_end(folder, VORLO_BINARY, arguments), 0) << read_file(folder / "stdout.txt");
}

std::string stderr_of(const fs::path& folder) { return read_file(folder / "stderr.txt"); }

class Batch : public ::testing::Test {
 protected:
  void SetUp() override { skip_without("parallel"); }
};

TEST_F(Batch, RunsEachSeedOnceSkipsFinishedAndResumesCutShort) {
  const fs::path folder = fresh_folder("batch_runs");
  std::vector<std::string> arguments = {"--seeds", "1-3", "-j", "3", "-o", "runs"};
  arguments.insert(arguments.end(), tiny.begin(), tiny.end());
  ASSERT_EQ(batch(folder, arguments), 0) << stderr_of(folder);

  const char* reports[] = {"vorlo.stt", "vorlo.his", "vorlo.bst"};
  for (int seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    const fs::path run = folder / "runs" / ("seed-" + std::to_string(seed));
    const fs::path single = folder / ("single-" + std::to_string(seed));
    fs::create_directories(single);
    single_run(single, seed);
    EXPECT_TRUE(fs::exists(run / "done"));
    EXPECT_EQ(lines_of(read_file(run / "vorlo.stt")).size(), 5u);
    for (const char* report : reports)
      EXPECT_EQ(read_file(run / report), read_file(single / report)) << report;
    // Only the last checkpoint is kept, for carrying the run on.
    EXPECT_TRUE(fs::exists(run / "gp000004.ckp"));
    EXPECT_FALSE(fs::exists(run / "gp000002.ckp"));
  }
  EXPECT_NE(read_file(folder / "runs/seed-1/vorlo.stt"),
            read_file(folder / "runs/seed-2/vorlo.stt"));

  ASSERT_EQ(batch(folder, arguments), 0) << stderr_of(folder);
  EXPECT_TRUE(contains(stderr_of(folder), "3 finished before, 0 to run.")) << stderr_of(folder);

  // Seed 2 as a run killed in generation 4 leaves it: its newest checkpoint
  // is that of generation 2, its reports go on to generation 3 (.stt) or to
  // the end (.his), and it is not marked done.
  const fs::path cut = folder / "runs/seed-2";
  fs::remove(cut / "done");
  fs::remove(cut / "gp000004.ckp");
  fs::copy_file(folder / "single-2/gp000002.ckp", cut / "gp000002.ckp");
  std::vector<std::string> stt = lines_of(read_file(cut / "vorlo.stt"));
  std::string first_four;
  for (int g = 0; g < 4; ++g) first_four += stt[g] + "\n";
  write_file(cut / "vorlo.stt", first_four);

  ASSERT_EQ(batch(folder, arguments), 0) << stderr_of(folder);
  EXPECT_TRUE(contains(stderr_of(folder), "2 finished before, 1 to run.")) << stderr_of(folder);
  EXPECT_TRUE(contains(read_file(cut / "console.txt"), "resuming from \"gp000002.ckp\""));
  for (const char* report : reports)
    EXPECT_EQ(read_file(cut / report), read_file(folder / "single-2" / report)) << report;
  EXPECT_TRUE(fs::exists(cut / "done"));
}

// A run stopped by a signal ends with status 0 and a checkpoint but is not
// finished: the batch leaves it unmarked and resumes it next time. Here the
// program stands in for one that stops on request after its last generation.
TEST_F(Batch, RunStoppedOnRequestIsResumed) {
  const fs::path folder = fresh_folder("batch_stopped");
  write_file(folder / "stopping-vorlo", "#!/bin/sh\n\"" VORLO_BINARY
                                        "\" \"$@\"\nstatus=$?\n"
                                        "[ \"$1\" = -c ] || echo 'run stopped on request (signal "
                                        "2) after generation 4.' >> vorlo.sys\n"
                                        "exit $status\n");
  fs::permissions(folder / "stopping-vorlo", fs::perms::owner_all);
  std::vector<std::string> arguments = {
      params, "--seeds", "3", "-o", "runs", "--vorlo", (folder / "stopping-vorlo").string()};
  arguments.insert(arguments.end(), tiny.begin(), tiny.end());
  EXPECT_EQ(run_to_end(folder, batch_tool, arguments), 1);
  EXPECT_TRUE(contains(stderr_of(folder), "1 seeds did not finish: 3")) << stderr_of(folder);
  const fs::path run = folder / "runs/seed-3";
  EXPECT_FALSE(fs::exists(run / "done"));
  EXPECT_FALSE(fs::exists(run / "failed"));

  ASSERT_EQ(run_to_end(folder, batch_tool, arguments), 0) << stderr_of(folder);
  EXPECT_TRUE(contains(read_file(run / "console.txt"), "resuming from \"gp000004.ckp\""));
  fs::create_directories(folder / "single");
  single_run(folder / "single", 3);
  // The resumed run reports nothing new: the reports, the best-of-run
  // report included, are those the run wrote before it stopped.
  for (const char* report : {"vorlo.stt", "vorlo.his", "vorlo.bst"})
    EXPECT_EQ(read_file(run / report), read_file(folder / "single" / report)) << report;
}

TEST_F(Batch, FailuresAreRecordedAndOtherSettingsRefused) {
  const fs::path folder = fresh_folder("batch_failures");
  ASSERT_EQ(batch(folder, {"--seeds", "1,2", "-o", "runs", "-p", "app.trail=/nonexistent/trail",
                           "-p", "pop_size=20", "-p", "max_generations=2"}),
            1);
  EXPECT_TRUE(contains(stderr_of(folder), "2 seeds did not finish: 1 2")) << stderr_of(folder);
  for (const char* seed : {"seed-1", "seed-2"}) {
    EXPECT_TRUE(fs::exists(folder / "runs" / seed / "failed")) << seed;
    EXPECT_FALSE(fs::exists(folder / "runs" / seed / "done")) << seed;
  }
  EXPECT_EQ(batch(folder, {"--seeds", "1,2", "-o", "runs", "-p", "pop_size=30"}), 1);
  EXPECT_TRUE(contains(stderr_of(folder), "holds a batch of other settings")) << stderr_of(folder);
}

TEST_F(Batch, CommandLine) {
  const fs::path folder = fresh_folder("batch_usage");
  struct usage_case {
    std::vector<std::string> arguments;
    int status;
    std::string file, text;
  };
  const usage_case cases[] = {
      {{"--help"}, 0, "stdout.txt", "usage: vorlo-batch PARAMS --seeds LIST"},
      {{}, 2, "stderr.txt", "no parameter file."},
      {{params}, 2, "stderr.txt", "no seeds"},
      {{params, "--seeds", "5-1"}, 2, "stderr.txt", "seed range \"5-1\" runs backwards."},
      {{params, "--seeds", "1-x"}, 2, "stderr.txt", "bad seed list"},
      {{params, "--seeds", "1", "-p", "random_seed=4"},
       2,
       "stderr.txt",
       "random_seed is set by --seeds."},
      {{params, "--seeds", "1", "-p", "output.basename=run"},
       2,
       "stderr.txt",
       "output.basename is set by the batch"},
      {{params, "--seeds", "1", "--frobnicate"},
       2,
       "stderr.txt",
       "unknown option \"--frobnicate\"."},
      {{"missing.params", "--seeds", "1"},
       1,
       "stderr.txt",
       "can't read parameter file \"missing.params\"."},
  };
  for (const usage_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run_to_end(folder, batch_tool, c.arguments), c.status);
    EXPECT_TRUE(contains(read_file(folder / c.file), c.text)) << read_file(folder / c.file);
  }
}

// ---------------------------------------------------------------------------
// The summary of hand-made batches.

// A whole-population .stt line whose best of generation and best of run so
// far have the standardized fitness given (adjusted fitness 1 / (1 + s)).
std::string stt_line(int generation, double standardized) {
  const std::string adjusted = std::to_string(1 / (1 + standardized));
  return std::to_string(generation) + " 0 0.0100 " + adjusted +
         " 0.0100 10.000 3.000 9 3 11 4 0.0100 " + adjusted + " 0.0100 10.000 3.000 9 3 11 4 \n";
}

// The .his blocks of a run reported at detail 10: best-of-run hits only.
std::string his_blocks(const std::vector<int>& hits) {
  std::string text;
  for (std::size_t g = 0; g < hits.size(); ++g) {
    text +=
        "=== BEST-OF-RUN ===\n      current generation: " + std::to_string(g) +
        "\n              generation: 0\n                   nodes: 9\n                   depth: 3\n"
        "                    hits: " +
        std::to_string(hits[g]) + "\n";
  }
  return text;
}

struct hand_made_run {
  std::vector<double> standardized;  // best of run so far, per generation
  std::vector<int> hits;
};

// A batch folder of finished runs with 2 subpopulations of 5 (M = 10),
// recorded in their .par files, and one unfinished run.
fs::path hand_made_batch(const fs::path& folder, const std::vector<hand_made_run>& runs,
                         bool record_population = true) {
  for (std::size_t k = 0; k <= runs.size(); ++k) {
    const fs::path run = folder / ("seed-" + std::to_string(k + 1));
    fs::create_directories(run);
    if (k == runs.size()) {
      write_file(run / "vorlo.stt", stt_line(0, 0));
      continue;
    }
    std::string stt;
    for (std::size_t g = 0; g < runs[k].standardized.size(); ++g)
      stt += stt_line(g, runs[k].standardized[g]);
    write_file(run / "vorlo.stt", stt);
    if (!runs[k].hits.empty()) write_file(run / "vorlo.his", his_blocks(runs[k].hits));
    if (record_population) write_file(run / "vorlo.par", "pop_size = 5\nmultiple.subpops = 2\n");
    write_file(run / "done", "exit status 0\n");
  }
  return folder;
}

// Success (standardized fitness 0) by generation: none, seed 4, seeds 1 and
// 4, seeds 1, 2 and 4 of 4. With M = 10 and z = 0.99, R is inf, 17, 7, 4 and
// I = M (i + 1) R is inf, 340, 210, 160: E = 160 at i* = 3. At least 6 hits:
// seed 4, then seeds 1, 2 and 4 from generation 1: I = 170, 80, 120, 160.
const std::vector<hand_made_run> batch_a = {
    {{3, 1, 0, 0}, {5, 6, 9, 9}},
    {{7, 3, 3, 0}, {2, 6, 6, 9}},
    {{15, 15, 7, 7}, {1, 1, 2, 2}},
    {{1, 0, 0, 0}, {9, 9, 9, 9}},
};
// Best of run 1, 3 and 7 against batch A's 0, 0, 7, 0: with mid-ranks and
// the ties (three 0s, two 7s), U1 = 12.5 - 10 = 2.5, U2 = 9.5, the variance
// 4 * 3 / 12 * (8 - 30 / 42), z = -1.2967, p = 0.1947.
const std::vector<hand_made_run> batch_b = {{{1}, {}}, {{3}, {}}, {{7}, {}}};

class Summary : public ::testing::Test {
 protected:
  void SetUp() override { skip_without("python3"); }
};

TEST_F(Summary, FiguresOfAHandMadeBatch) {
  const fs::path folder = fresh_folder("summary_figures");
  hand_made_batch(folder / "a", batch_a);
  ASSERT_EQ(run_to_end(folder, summary_tool, {"a", "--csv", "a.csv"}), 0) << stderr_of(folder);
  const std::string out = read_file(folder / "stdout.txt");
  EXPECT_TRUE(contains(out, "runs: 4; population size M = 10; success: standardized fitness 0"))
      << out;
  EXPECT_TRUE(contains(out, "E = 160 individuals, at generation i* = 3.")) << out;
  EXPECT_TRUE(contains(stderr_of(folder), "1 unfinished runs left out (seed-5)"))
      << stderr_of(folder);
  EXPECT_EQ(read_file(folder / "a.csv"),
            "generation,successes,\"P(M,i)\",R(z),\"I(M,i,z)\",median best-so-far,Q1,Q3\r\n"
            "0,0,0,inf,inf,5,2.5,9\r\n"
            "1,1,0.25,17,340,2,0.75,6\r\n"
            "2,2,0.5,7,210,1.5,0,4\r\n"
            "3,3,0.75,4,160,0,0,1.75\r\n");

  ASSERT_EQ(run_to_end(folder, summary_tool, {"a", "--hits", "6", "--csv", "hits.csv"}), 0)
      << stderr_of(folder);
  EXPECT_TRUE(
      contains(read_file(folder / "stdout.txt"), "E = 80 individuals, at generation i* = 1."))
      << read_file(folder / "stdout.txt");
  EXPECT_EQ(read_file(folder / "hits.csv"),
            "generation,successes,\"P(M,i)\",R(z),\"I(M,i,z)\",median best-so-far,Q1,Q3\r\n"
            "0,1,0.25,17,170,5,2.5,9\r\n"
            "1,3,0.75,4,80,2,0.75,6\r\n"
            "2,3,0.75,4,120,1.5,0,4\r\n"
            "3,3,0.75,4,160,0,0,1.75\r\n");
}

TEST_F(Summary, ComparisonByRankSums) {
  const fs::path folder = fresh_folder("summary_compare");
  hand_made_batch(folder / "a", batch_a);
  hand_made_batch(folder / "b", batch_b);
  ASSERT_EQ(run_to_end(folder, summary_tool, {"a", "--compare", "b"}), 0) << stderr_of(folder);
  const std::string out = read_file(folder / "stdout.txt");
  EXPECT_TRUE(contains(
      out, "Mann-Whitney rank-sum test: U1 = 2.5, U2 = 9.5, z = -1.2967, two-sided p = 0.1947"))
      << out;
  EXPECT_TRUE(contains(out, "better one in 0.7917 of the pairs")) << out;
}

TEST_F(Summary, PlotsInTheFormatOfTheirExtension) {
  skip_without("gnuplot");
  const fs::path folder = fresh_folder("summary_plots");
  hand_made_batch(folder / "a", batch_a);
  hand_made_batch(folder / "b", batch_b);  // no success: no effort to draw
  const std::pair<const char*, const char*> cases[] = {
      {"a", "a.png"}, {"a", "a.svg"}, {"a", "a.pdf"}, {"b", "b.png"}};
  for (const auto& [batch_folder, picture] : cases) {
    SCOPED_TRACE(picture);
    ASSERT_EQ(run_to_end(folder, summary_tool, {batch_folder, "--plot", picture}), 0)
        << stderr_of(folder);
    EXPECT_EQ(picture_format(folder / picture), fs::path(picture).extension().string().substr(1));
  }
  EXPECT_EQ(run_to_end(folder, summary_tool, {"a", "--plot", "a.gif"}), 1);
  EXPECT_TRUE(contains(stderr_of(folder), "must end in .png, .svg or .pdf."));
  ASSERT_EQ(run_to_end(folder, summary_tool, {"--help"}), 0);
  EXPECT_TRUE(contains(read_file(folder / "stdout.txt"), "usage: vorlo-summary"));
}

TEST_F(Summary, InputFaults) {
  const fs::path folder = fresh_folder("summary_faults");
  hand_made_batch(folder / "unrecorded", batch_a, false);
  hand_made_batch(folder / "no_hits", batch_b);
  fs::create_directories(folder / "empty");
  hand_made_batch(folder / "short", batch_b);
  write_file(folder / "short/seed-2/vorlo.stt", "0 0 0.5 0.5\n");
  struct fault_case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const fault_case cases[] = {
      {{"unrecorded"},
       "does not record its population size (no vorlo.par or checkpoint): give --pop-size M."},
      {{"empty"}, "\"empty\" holds no finished runs"},
      {{"missing"}, "\"missing\" is not a folder."},
      {{"short"}, "line 1: a .stt line has 20 fields, not 4."},
      {{"no_hits", "--hits", "3"}, "holds no hits (no vorlo.his)."},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run_to_end(folder, summary_tool, c.arguments), 1);
    EXPECT_TRUE(contains(stderr_of(folder), c.message)) << stderr_of(folder);
  }
  EXPECT_EQ(run_to_end(folder, summary_tool, {"unrecorded", "--pop-size", "10"}), 0)
      << stderr_of(folder);
  EXPECT_TRUE(
      contains(read_file(folder / "stdout.txt"), "E = 160 individuals, at generation i* = 3."));
}

}  // namespace
}  // namespace vorlo::usability
