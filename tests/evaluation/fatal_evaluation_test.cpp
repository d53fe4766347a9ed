// A fatal error met by an evaluation on a pool thread ends the run as the
// serial run's ends: the same lines in the .sys file, on standard output and
// on standard error, the same report files, status 1.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace vorlo {
namespace {

using test_support::contains;
using test_support::lines_of;
using test_support::read_file;
using test_support::scratch_folder;

const std::string settings =
    "-p random_seed=11 -p pop_size=400 -p max_generations=3 -p init.depth=2-8 "
    "-p breed_phases=1 -p 'breed[1].operator=reproduction, select=fitness' -p breed[1].rate=1";

// What an ended run left, without the line that tells the threads apart.
struct ended_run {
  int status;
  std::string sys, out, err, reports;
};

std::string without_thread_count(const std::string& text) {
  std::string kept;
  for (const std::string& line : lines_of(text))
    if (!contains(line, "evaluating on ")) kept += line + "\n";
  return kept;
}

ended_run run_with_threads(int threads) {
  scratch_folder folder("vorlo_snag");
  const std::string dir = folder.path().string();
  ended_run r;
  r.status = test_support::run_in_folder(dir, VORLO_SNAG_BINARY,
                                         settings + " -p eval.threads=" + std::to_string(threads));
  r.sys = without_thread_count(read_file(folder.file("vorlo.sys")));
  r.out = without_thread_count(read_file(folder.file("stdout.txt")));
  r.err = read_file(folder.file("stderr.txt"));
  for (const char* report : {"gen", "prg", "stt", "bst", "his"})
    r.reports +=
        std::string(report) + ":\n" + read_file(folder.file(std::string("vorlo.") + report));
  return r;
}

TEST(FatalEvaluation, ThreadsEndTheRunAsTheSerialRunDoes) {
  const ended_run serial = run_with_threads(1);
  ASSERT_EQ(serial.status, 1);
  ASSERT_TRUE(contains(serial.sys, "\nFATAL ERROR: an individual of ")) << serial.sys;
  EXPECT_EQ(serial.out, serial.sys);
  EXPECT_EQ(serial.err, "exiting due to fatal error.\n");
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const ended_run threaded = run_with_threads(threads);
    EXPECT_EQ(threaded.status, 1);
    EXPECT_EQ(threaded.sys, serial.sys);
    EXPECT_EQ(threaded.out, serial.out);
    EXPECT_EQ(threaded.err, serial.err);
    EXPECT_EQ(threaded.reports, serial.reports);
  }
}

}  // namespace
}  // namespace vorlo
