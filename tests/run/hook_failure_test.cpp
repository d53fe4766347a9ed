// A start-up hook that reports failure ends the run with a fatal error that
// names it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/run/startup.h"
#include "tests/run/failing_app.h"

namespace vorlo {
namespace {

std::string text_of(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HookFailureDeathTest, EachStartUpHookIsNamed) {
  char folder[] = "/tmp/vorlo_hooks_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ASSERT_EQ(chdir(folder), 0);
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
    char program[] = "vorlo";
    char option[] = "-p";
    char assignment[] = "random_seed=7";
    char* argv[] = {program, option, assignment, nullptr};
    EXPECT_EXIT(
        {
          if (std::freopen("console.txt", "w", stdout) == nullptr) std::abort();
          run_main(3, argv);
        },
        testing::ExitedWithCode(1), "^exiting due to fatal error.\n$");
    std::string console = text_of("console.txt");
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    EXPECT_EQ(console.size() - console.find(c.message), std::string(c.message).size()) << console;
  }
  std::system((std::string("rm -rf ") + folder).c_str());
}

}  // namespace
}  // namespace vorlo
