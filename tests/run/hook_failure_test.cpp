// A start-up hook that reports failure ends the run with a fatal error that
// names it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/evaluation/evaluation.h"
#include "kernel/run/startup.h"
#include "tests/run/failing_app.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace vorlo {
namespace {

using test_support::read_file;

// Sets hook_to_fail for one start-up hook at a time and calls run_main in a child process, because
// a fatal error ends the process. The child sends its standard output to console.txt, which the
// parent reads afterwards, while EXPECT_EXIT itself checks the status and standard error.
// hook_to_fail must be set before the child starts, as the child only sees what the parent had by
// then.
TEST(HookFailureDeathTest, EachStartUpHookIsNamed) {
  test_support::scratch_folder folder("vorlo_hooks");
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  struct {
    failing_hook hook;
    const char* message;
  } cases[] = {
      {failing_hook::create_output_streams, "FATAL ERROR: app_create_output_streams() failure.\n"},
      {failing_hook::build_function_sets, "FATAL ERROR: app_build_function_sets() failure.\n"},
      {failing_hook::initialize, "FATAL ERROR: app_initialize() failure.\n"},
  };
  for (const auto& c : cases) {
    hook_to_fail = c.hook;
    // The settings that set-up checks before it calls app_initialize.
    char program[] = "vorlo";
    char option[] = "-p";
    char seed[] = "random_seed=7";
    char generations[] = "max_generations=1";
    char size[] = "pop_size=2";
    char phases[] = "breed_phases=1";
    // Nine arguments are counted for run_main; the closing null pointer is not one of them.
    char* argv[] = {program, option, seed, option, generations, option, size, option, phases, nullptr};
    EXPECT_EXIT(
        {
          if (std::freopen("console.txt", "w", stdout) == nullptr) std::abort();
          run_main(9, argv, local_backend);
        },
        testing::ExitedWithCode(1), "^exiting due to fatal error.\n$");
    std::string console = read_file("console.txt");
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    // The distance from the message to the end equals its length only if nothing was written after
    // it.
    EXPECT_EQ(console.size() - console.find(c.message), std::string(c.message).size()) << console;
  }
}

}  // namespace
}  // namespace vorlo
