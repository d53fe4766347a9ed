// The run object: a run taken up to any stage comes down again without
// keeping memory, and two runs one after the other in one process write the
// same reports as the same two runs in processes of their own, so nothing a
// run reads or changes outlives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ant/ant.h"
#include "kernel/base/memory.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/programs/function_sets.h"
#include "kernel/run/parameter_check.h"
#include "kernel/run/run.h"
#include "kernel/run/startup.h"
#include "kernel/services/param_file.h"
#include "kernel/services/parameters.h"
#include "kernel/services/run_end.h"
#include "tests/support/console.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell.h"

namespace vorlo {
namespace {

using test_support::read_file;
using test_support::write_file;

const char* const small_run =
    "pop_size = 30\napp.maxtime = 60\nmax_depth = 17\n"
    "breed_phases = 2\n"
    "breed[1].operator = crossover, select=boltzman\nbreed[1].rate = 0.9\n"
    "breed[2].operator = reproduction, select=fitness\nbreed[2].rate = 0.1\n"
    "app.trail = " VORLO_SOURCE_DIR "/examples/ant/santafe.trl\n";

class RunStages : public ::testing::TestWithParam<run_stage> {
 protected:
  test_support::scratch_folder folder_{"vorlo_stages"};
};

TEST_P(RunStages, ClosingGivesBackEverythingTheRunTook) {
  const std::string params = folder_.file("small.params");
  // With the defaults that the command line would enter.
  write_file(params, std::string(small_run) +
                         "max_generations = 2\ninit.method = half_and_half\ninit.depth = 2-6\n"
                         "init.random_attempts = 100\nmultiple.subpops = 1\n");
  const std::int64_t in_use = memory_statistics().in_use;
  use_application(ant_application);
  run r;
  r.quiet = true;
  open_run(r, run_stage::services);
  read_parameter_file(params.c_str());
  add_parameter("output.basename", folder_.file("run").c_str(), copy_value);
  open_run(r, GetParam());
  EXPECT_EQ(r.stage, GetParam());
  EXPECT_EQ(r.layout.tree_count, GetParam() >= run_stage::programs ? 1 : 0);
  EXPECT_EQ(close_run(r), 0);
  EXPECT_EQ(r.stage, run_stage::closed);
  EXPECT_EQ(r.subpops, nullptr);
  // The layout of a closed run is empty.
  EXPECT_EQ(r.layout.sets, nullptr);
  EXPECT_EQ(r.layout.tree_count, 0);
  EXPECT_EQ(memory_statistics().in_use, in_use);
}

INSTANTIATE_TEST_SUITE_P(EveryStage, RunStages,
                         ::testing::Values(run_stage::services, run_stage::outputs,
                                           run_stage::programs, run_stage::application,
                                           run_stage::populations, run_stage::complete));

// Two runs whose settings differ in what a run keeps for itself (the report
// digits, the Boltzmann temperature, the seed, the population size).
struct run_settings {
  const char* name;
  const char* extra;
};
const run_settings two_runs[] = {
    {"first", "max_generations = 3\noutput.digits = 7\nboltzman_hi = 40\nrandom_seed = 5\n"},
    {"second", "max_generations = 2\npop_size = 24\nrandom_seed = 9\nboltzman_hi = 0.001\n"},
};
const char* const report_extensions[] = {".stt", ".his", ".bst", ".gen", ".prg"};

class TwoRuns : public ::testing::Test {
 protected:
  // The command line of one run (program name first): its parameter file
  // and report base name.
  std::vector<std::string> command_line(const run_settings& settings) {
    const std::string params = folder_.file(std::string(settings.name) + ".params");
    write_file(params, std::string(small_run) + settings.extra);
    return {"vorlo", "-q", "-f", params, "-p", std::string("output.basename=") + settings.name};
  }

  std::string in(const char* subfolder) {
    const std::string path = folder_.file(subfolder);
    std::filesystem::create_directories(path);
    return path;
  }

  test_support::scratch_folder folder_{"vorlo_two_runs"};
};

TEST_F(TwoRuns, OneAfterTheOtherInOneProcessReportAsInTwoProcesses) {
  const std::string alone = in("alone");
  const std::string together = in("together");
  for (const run_settings& settings : two_runs) {
    const std::vector<std::string> words = command_line(settings);
    std::string arguments;
    for (std::size_t i = 1; i < words.size(); ++i) arguments += " '" + words[i] + "'";
    ASSERT_EQ(test_support::run_in_folder(alone, VORLO_BINARY, arguments), 0)
        << read_file(alone + "/stderr.txt");
  }

  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(together.c_str()), 0);
  for (const run_settings& settings : two_runs) {
    std::vector<std::string> words = command_line(settings);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    EXPECT_EQ(run_main(static_cast<int>(words.size()), argv.data(), ant_application, local_backend),
              0)
        << settings.name;
  }
  ASSERT_EQ(chdir(here), 0);

  for (const run_settings& settings : two_runs) {
    for (const char* extension : report_extensions) {
      const std::string file = std::string("/") + settings.name + extension;
      EXPECT_TRUE(read_file(together + file) == read_file(alone + file)) << file << " differs";
    }
  }
}

// The --help of a run lists the required settings of the application that
// run was given, also after another application's run in the same process.
const parameter_name other_names[] = {{"other.setting", name_required}};
const parameter_name* other_parameter_names(int* count) {
  *count = 1;
  return other_names;
}
int no_function_sets() { return 0; }
void no_evaluation(eval_context&) {}

std::string help_of(const application_hooks& hooks) {
  return test_support::captured_output([&] {
    char program[] = "vorlo";
    char option[] = "--help";
    char* argv[] = {program, option, nullptr};
    within_run_boundary([&] { return run_main(2, argv, hooks, local_backend); });
  });
}

TEST(Help, NamesTheRequiredSettingsOfTheRunsOwnApplication) {
  application_hooks other;
  other.build_function_sets = no_function_sets;
  other.evaluate_individual = no_evaluation;
  other.parameter_names = other_parameter_names;
  EXPECT_NE(help_of(ant_application).find("app.trail"), std::string::npos);
  const std::string help = help_of(other);
  EXPECT_NE(help.find("other.setting"), std::string::npos) << help;
  EXPECT_EQ(help.find("app.trail"), std::string::npos) << help;
}

}  // namespace
}  // namespace vorlo
