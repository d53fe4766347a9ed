// The application's table of hooks at start-up: an application that fills
// only the required hooks runs to the end on the defaults of the others, a
// required hook left out is named before anything runs, and a start-up hook
// that reports failure ends the run with a fatal error that names it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/population/population.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/interpreter.h"
#include "kernel/run/startup.h"
#include "tests/support/fatal_exit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_primitives.h"

namespace vorlo {
namespace {

using test_support::read_file;

int build_pairs_of_leaves() {
  using namespace test_support;
  return build_tables(
      {{entry("pair", eager_function, 2, zero), entry("leaf", normal_terminal, 0, zero)}},
      {{0, 0, "TREE"}});
}

// Smaller programs are fitter.
void score_by_size(eval_context& context) {
  const int size = individual_size(context.layout, *context.ind);
  test_support::score(*context.ind, size, size, 0);
}

const application_hooks required_only{
    .build_function_sets = build_pairs_of_leaves,
    .evaluate_individual = score_by_size,
};

// Runs `hooks` in a child process with its console in console.txt and
// returns that console; the child ends with run_main's status.
std::string console_of_run(const application_hooks& hooks, int expected_status) {
  std::vector<std::string> words = {"vorlo",
                                    "-p",
                                    "random_seed=7",
                                    "-p",
                                    "max_generations=2",
                                    "-p",
                                    "pop_size=20",
                                    "-p",
                                    "breed_phases=1",
                                    "-p",
                                    "breed[1].operator=reproduction,select=fitness",
                                    "-p",
                                    "breed[1].rate=1.0"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  EXPECT_EXIT(
      VORLO_AT_BOUNDARY({
        if (std::freopen("console.txt", "w", stdout) == nullptr) std::abort();
        std::exit(run_main(static_cast<int>(words.size()), argv.data(), hooks, local_backend));
      }),
      testing::ExitedWithCode(expected_status),
      expected_status == 0 ? "^$" : "^exiting due to fatal error.\n$");
  return read_file("console.txt");
}

class HookTableDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chdir(folder_.path().c_str()), 0); }
  test_support::scratch_folder folder_{"vorlo_hooks"};
};

TEST_F(HookTableDeathTest, RequiredHooksAloneRunToTheEnd) {
  const std::string console = console_of_run(required_only, 0);
  EXPECT_NE(console.find("           not freed:      0\n"), std::string::npos) << console;
  const std::string statistics = read_file("vorlo.stt");
  // One line for each of generations 0 to 2.
  EXPECT_EQ(std::count(statistics.begin(), statistics.end(), '\n'), 3) << statistics;
}

TEST_F(HookTableDeathTest, FailuresAreNamed) {
  auto with = [](auto change) {
    application_hooks hooks = required_only;
    change(hooks);
    return hooks;
  };
  const struct {
    application_hooks hooks;
    const char* message;
  } cases[] = {
      {with([](application_hooks& h) { h.build_function_sets = nullptr; }),
       "FATAL ERROR: the application has no build_function_sets hook.\n"},
      {with([](application_hooks& h) { h.evaluate_individual = nullptr; }),
       "FATAL ERROR: the application has no evaluate_individual hook.\n"},
      {with([](application_hooks& h) { h.create_output_streams = [] { return 1; }; }),
       "FATAL ERROR: app_create_output_streams() failure.\n"},
      {with([](application_hooks& h) { h.build_function_sets = [] { return 1; }; }),
       "FATAL ERROR: app_build_function_sets() failure.\n"},
      {with([](application_hooks& h) { h.initialize = [](int) { return 1; }; }),
       "FATAL ERROR: app_initialize() failure.\n"},
  };
  for (const auto& c : cases) {
    const std::string console = console_of_run(c.hooks, 1);
    // The failure is the last thing the run writes.
    const std::string message = c.message;
    ASSERT_GE(console.size(), message.size()) << console;
    EXPECT_EQ(console.substr(console.size() - message.size()), message) << console;
  }
}

}  // namespace
}  // namespace vorlo
