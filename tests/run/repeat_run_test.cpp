// Runs one after the other in one process: a run that a fatal error ended,
// wherever it ended, leaves nothing behind that changes the next, whose
// reports and checkpoints are those of the same run in a fresh process.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/base/memory.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/run/startup.h"
#include "kernel/services/run_end.h"
#include "tests/run/run_fixture.h"
#include "tests/support/console.h"

namespace vorlo {
namespace {

using test_support::lines_of;
using test_support::read_file;
using test_support::scratch_folder;

using RunsInOneProcess = ProgramRun;

// A first run of the built program supplies the reference reports. For each kind of failure, a
// child process then makes a failing run and a good one back to back through run_here, in a folder
// of its own, and the parent compares the good run's files with the reference. Both use the same
// seed and settings, so a difference points to state the failed run left behind.
const char* const run_settings =
    "random_seed = 3\nmax_generations = 4\ncheckpoint.interval = 2\noutput.detail = 90\n";
const char* const compared_files[] = {"vorlo.stt", "vorlo.his",    "vorlo.bst",   "vorlo.gen",
                                      "vorlo.prg", "gp000002.ckp", "gp000004.ckp"};

// The run of the program with these arguments, in this process.
int run_here(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "vorlo");
  // The pointers are gathered after the program name is inserted, because the insertion can move
  // the strings they point into.
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  return within_run_boundary([&] {
    return run_main(static_cast<int>(arguments.size()), argv.data(), program_application(),
                    local_backend);
  });
}

std::string without_time_stamp(const std::string& text) {
  std::string kept;
  for (const std::string& line : lines_of(text))
    if (line.rfind("checkpoint-written:", 0) != 0) kept += line + "\n";
  return kept;
}

TEST_F(RunsInOneProcess, ARunAfterAFatalErrorWritesWhatAFreshProcessWrites) {
  write_small_run("small.params", run_settings);
  ASSERT_EQ(run("-f small.params").status, 0) << read("stdout.txt");
  const struct {
    const char* where;
    std::vector<std::string> arguments;
  } failures[] = {
      {"on the command line", {"-f", "small.params", "-x"}},
      {"in the application's set-up", {"-f", "small.params", "-p", "app.trail=no_such.trl"}},
      {"at the start of the loop", {"-f", "small.params", "-p", "output.bestn=500"}},
      {"reading a checkpoint", {"-c", "cut.ckp"}},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.where);
    const scratch_folder again("vorlo_again");
    const std::string folder = again.path().string();
    test_support::write_file(again.file("small.params"), read("small.params"));
    const std::string checkpoint = read("gp000002.ckp");
    // Keeping two thirds of a valid checkpoint makes the reading start well and break off partway.
    test_support::write_file(again.file("cut.ckp"),
                             checkpoint.substr(0, checkpoint.size() * 2 / 3));
    const test_support::outcome ended = test_support::run_in_child([&] {
      if (chdir(folder.c_str()) != 0) std::_Exit(4);
      std::vector<std::string> failing = failure.arguments;
      // The failed run writes under another basename, so its reports cannot pass for those
      // compared below.
      failing.insert(failing.end(), {"-p", "output.basename=failed"});
      // Measured in the child just before the failing run, which must bring it back to this value.
      const std::int64_t in_use = memory_statistics().in_use;
      // Separate exit codes tell which step went wrong when the parent reports the status.
      if (run_here(failing) != 1) std::_Exit(3);
      if (memory_statistics().in_use != in_use) std::_Exit(6);  // the failed run kept memory
      if (run_here({"-f", "small.params"}) != 0) std::_Exit(5);
    });
    ASSERT_EQ(ended.exit_status, 0) << ended.output;
    for (const char* name : compared_files) {
      SCOPED_TRACE(name);
      const std::string expected = without_time_stamp(read(name));
      // An empty reference would match a report that was never filled.
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(without_time_stamp(read_file(again.file(name))), expected);
    }
  }
}

}  // namespace
}  // namespace vorlo
