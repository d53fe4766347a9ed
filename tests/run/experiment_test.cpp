// What a researcher meets around a run, seen from outside: the parameter
// record that repeats it, the progress on standard error, the warnings for
// settings nothing reads, the required settings listed together, and the
// trail found beside the parameter file that names it.
#include <filesystem>
#include <string>

#include "tests/run/run_fixture.h"
#include "tests/support/text.h"

namespace vorlo {
namespace {

using test_support::count_of;
using test_support::lines_of;

using Experiment = ProgramRun;

// Tests put parameter files into the fixture's fresh folder, launch the built program there
// through run(), and judge the exit status, the captured output and the files left behind. Several
// runs of one test share that folder, so a record or checkpoint written by one can feed the next,
// while output.basename keeps their reports apart. Settings given with -p override the parameter
// file, and several tests rely on that to tell where a value came from. The extensions below are
// the reports that must match byte for byte when a run is repeated from its record.
const char* const report_extensions[] = {".stt", ".his", ".bst", ".gen", ".prg"};

TEST_F(Experiment, TheParameterRecordRepeatsTheRun) {
  write_small_run("small.params", "random_seed = 5\noutput.detail = 90\nmax_generations = 3\n");
  ASSERT_EQ(run("-f small.params -p output.basename=first -p pop_size=30 -d TRIAL").status, 0);
  const std::string record = read("first.par");
  EXPECT_TRUE(contains(record, "\npop_size = 30\n")) << record;
  EXPECT_TRUE(contains(record, "\nrandom_seed = 5\n")) << record;
  // Neither the file nor the command line sets this one, so the record must also spell out values
  // the run took by default.
  EXPECT_TRUE(contains(record, "\nprobabilistic_operators = 1\n")) << record;
  EXPECT_TRUE(contains(record, "\n__define:TRIAL = 1\n")) << record;

  // The record alone drives the second run. A new basename keeps the first run's reports in place
  // for the comparison.
  ASSERT_EQ(run("-f first.par -p output.basename=second").status, 0) << read("stdout.txt");
  for (const char* extension : report_extensions) {
    SCOPED_TRACE(extension);
    // Two empty reports would compare equal, so content is required first.
    EXPECT_FALSE(read(std::string("first") + extension).empty());
    EXPECT_EQ(read(std::string("first") + extension), read(std::string("second") + extension));
  }
  // Feeding the record back must not trip the check for unknown settings, not even through its
  // __define: entry.
  EXPECT_FALSE(contains(read("stdout.txt"), "WARNING")) << read("stdout.txt");
}

TEST_F(Experiment, AResumedRunRecordsTheRestoredParameters) {
  write_small_run("small.params", "max_generations = 4\ncheckpoint.interval = 2\n");
  ASSERT_EQ(run("-f small.params -p pop_size=25").status, 0);
  // Only the checkpoint and a basename are given here, so the 25 in the new record, which differs
  // from the 20 in small.params, has to come out of the checkpoint.
  ASSERT_EQ(run("-c gp000002.ckp -p output.basename=resumed").status, 0) << read("stdout.txt");
  EXPECT_TRUE(contains(read("resumed.par"), "\npop_size = 25\n")) << read("resumed.par");
  EXPECT_TRUE(contains(read("resumed.par"), "\ncheckpoint.interval = 2\n"));
}

TEST_F(Experiment, ARecordThatCannotBeWrittenLeavesItsNameAsItWasAndTheRunGoesOn) {
  write_small_run("small.params");
  // A link into a folder that does not exist: no temporary file can be made.
  std::filesystem::create_symlink("nowhere/record.par", path("vorlo.par"));
  run_result r = run("-f small.params");
  // The run goes on, and its end counts the failed write.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "ERROR: can't write parameter record \"vorlo.par\".\n")) << r.out;
  EXPECT_TRUE(contains(r.out,
                       "ERROR: 1 write(s) failed, to vorlo.par (1); the run's output is "
                       "incomplete.\n"))
      << r.out;
  // read_symlink looks at the link itself and throws if the name now holds a regular file, so this
  // also catches a record written over the link.
  EXPECT_EQ(std::filesystem::read_symlink(path("vorlo.par")), "nowhere/record.par");
}

TEST_F(Experiment, ProgressGoesToStandardErrorAndLeavesStandardOutputAlone) {
  write_small_run("small.params", "max_generations = 3\n");
  run_result off = run("-f small.params -p output.progress=off -p output.basename=off");
  run_result on = run("-f small.params -p output.progress=on -p output.basename=on");
  ASSERT_EQ(off.status, 0);
  ASSERT_EQ(on.status, 0);
  EXPECT_EQ(off.err, "");
  // The same log, apart from its base name, the clock and the memory used
  // by the longer basename.
  auto log_lines = [](const std::string& text) {
    std::string kept;
    for (const std::string& line : lines_of(text))
      if (!contains(line, " wall") && !contains(line, "allocated:") && !contains(line, "freed:") &&
          !contains(line, "blocks:"))
        kept += line + "\n";
    return kept;
  };
  EXPECT_EQ(log_lines(on.out), log_lines(off.out));
  // These two come from the same run, so they must agree in full, clock and memory lines included.
  EXPECT_EQ(on.out, read("on.sys"));

  // Generations 0 to 3 give four progress lines, but the one for generation 0 opens the stream
  // with no newline before it. That leaves three matches here, and the next check covers the first
  // line.
  EXPECT_EQ(count_of(on.err, "\ngeneration "), 3) << on.err;
  EXPECT_TRUE(starts_with(on.err, "generation 0 of 3: best ")) << on.err;
  EXPECT_TRUE(contains(on.err, "generation 3 of 3: best ")) << on.err;
  EXPECT_TRUE(contains(on.err, " hits), mean ")) << on.err;
  EXPECT_TRUE(contains(on.err, " elapsed, ")) << on.err;
  EXPECT_TRUE(contains(on.err, "\nbest of run: generation ")) << on.err;
  EXPECT_TRUE(contains(on.err, "\nTREE:\n")) << on.err;
  // The summary comes last, after the closing statistics on standard output.
  const std::string files_line = "/on.sys .gen .prg .stt .bst .his .par\n";
  // Comparing the last files_line.size() characters makes this a test of how the text ends, so
  // nothing may follow the list of files.
  EXPECT_EQ(on.err.compare(on.err.size() - files_line.size(), files_line.size(), files_line), 0)
      << on.err;
}

TEST_F(Experiment, ProgressSettingIsCheckedAndAutoIsOffWithoutATerminal) {
  write_small_run("small.params");
  // The capitals matter too: AUTO has to be accepted as a legal value.
  run_result automatic = run("-f small.params -p output.progress=AUTO");
  EXPECT_EQ(automatic.status, 0);
  EXPECT_EQ(automatic.err, "");  // standard error is a file here
  run_result bad = run("-f small.params -p output.progress=sometimes");
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(
      contains(bad.out, "FATAL ERROR: \"sometimes\" is not a legal value for \"output.progress\""))
      << bad.out;
}

TEST_F(Experiment, SettingsNothingReadsAreWarnedOnceWithTheNearestName) {
  // Six names here are misspelt or unknown, and output.detal on the command line makes seven. The
  // app.use_if setting and the SYMBOL definition are there to show that they draw no warning.
  write_small_run("small.params",
                  "pop_sise = 10\nmax_generation = 3\nbreed[2].rat = 0.5\n"
                  "subpop[1].bred_phases = 1\napp.use_prong4 = 1\nzebra = 1\n");
  run_result r = run("-f small.params -p app.use_if=0 -p 'output.detal=10' -d SYMBOL");
  ASSERT_EQ(r.status, 0) << r.out;
  // A suggestion keeps the index the user wrote, as in breed[2].rat to breed[2].rate. zebra
  // resembles no known name and gets no suggestion, and a setting from the command line is
  // reported without a file name.
  const char* const warnings[] = {
      "WARNING: unknown parameter \"pop_sise\" (in \"small.params\") is ignored; did you mean "
      "\"pop_size\"?\n",
      "WARNING: unknown parameter \"max_generation\" (in \"small.params\") is ignored; did you "
      "mean "
      "\"max_generations\"?\n",
      "WARNING: unknown parameter \"breed[2].rat\" (in \"small.params\") is ignored; did you mean "
      "\"breed[2].rate\"?\n",
      "WARNING: unknown parameter \"subpop[1].bred_phases\" (in \"small.params\") is ignored; did "
      "you mean "
      "\"subpop[1].breed_phases\"?\n",
      "WARNING: unknown parameter \"app.use_prong4\" (in \"small.params\") is ignored; did you "
      "mean "
      "\"app.use_progn4\"?\n",
      "WARNING: unknown parameter \"zebra\" (in \"small.params\") is ignored.\n",
      "WARNING: unknown parameter \"output.detal\" is ignored; did you mean \"output.detail\"?\n",
  };
  for (const char* warning : warnings) EXPECT_EQ(count_of(r.out, warning), 1) << warning << r.out;
  EXPECT_EQ(count_of(r.out, "WARNING: "), 7) << r.out;
  // Before generation 0, and in the log.
  EXPECT_LT(r.out.find("WARNING: "), r.out.find("=== generation 0."));
  EXPECT_TRUE(contains(read("vorlo.sys"), warnings[0]));
}

TEST_F(Experiment, EveryMissingRequiredSettingIsListedInOneRun) {
  // Three general settings are absent, phase 1 lacks its rate, and phase 2 lacks both operator and
  // rate: 3 + 1 + 2 = 6, the number in the fatal error.
  write("incomplete.params",
        "breed_phases = 2\nbreed[1].operator = reproduction, select=fitness\n");
  run_result r = run("-f incomplete.params");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out,
                       "ERROR: no value specified for \"max_generations\".\n"
                       "ERROR: no value specified for \"pop_size\".\n"
                       "ERROR: no value specified for \"app.trail\".\n"
                       "ERROR: no value specified for \"breed[1].rate\".\n"
                       "ERROR: no value specified for \"breed[2].operator\".\n"
                       "ERROR: no value specified for \"breed[2].rate\".\n"
                       "FATAL ERROR: 6 required setting(s) missing; vorlo --help lists them.\n"))
      << r.out;
}

TEST_F(Experiment, IslandsNeedTheirExchangeIntervalAndPhasesForEach) {
  // The small run defines breed[1] and breed[2] for all subpopulations, so asking for three phases
  // in subpop[2] leaves only its third undefined. Its operator and rate, with the exchange
  // interval, make the three missing settings.
  write_small_run("islands.params", "multiple.subpops = 2\nsubpop[2].breed_phases = 3\n");
  run_result r = run("-f islands.params");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out,
                       "ERROR: no value specified for \"multiple.exch_gen\".\n"
                       "ERROR: no value specified for \"subpop[2].breed[3].operator\".\n"
                       "ERROR: no value specified for \"subpop[2].breed[3].rate\".\n"
                       "FATAL ERROR: 3 required setting(s) missing"))
      << r.out;
}

TEST_F(Experiment, TheTrailIsFoundBesideTheParameterFileThatNamesIt) {
  // This parameter file lies in the source tree while the program runs in the scratch folder, so
  // the two places a relative name could refer to are different.
  const std::string koza = VORLO_SOURCE_DIR "/examples/ant/koza.params";
  run_result r = run("-f '" + koza + "' -p max_generations=1 -p pop_size=20");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "    set 0: progn2 progn3 move right left if-food-ahead\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "WARNING")) << r.out;
  // The record must carry the full path, since it is written to another folder than the one the
  // trail was found in.
  EXPECT_TRUE(
      contains(read("vorlo.par"), "\napp.trail = " VORLO_SOURCE_DIR "/examples/ant/santafe.trl\n"));

  // The later -f wins, and the search follows the file that set the value. lost.params lies in the
  // folder the program runs in, which is why the message names that folder twice.
  write("lost.params", "app.trail = nowhere.trl\n");
  r = run("-f '" + koza + "' -f lost.params");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      contains(r.out, "FATAL ERROR: can't open \"nowhere.trl\" (\"app.trail\", looked for in " +
                          folder_ + " and in " + folder_ + ").\n"))
      << r.out;
  // No file names the trail this time, so only the running folder is searched and reported.
  r = run("-f '" + koza + "' -p app.trail=nowhere.trl");
  EXPECT_TRUE(contains(
      r.out,
      "FATAL ERROR: can't open \"nowhere.trl\" (\"app.trail\", looked for in " + folder_ + ").\n"))
      << r.out;
}

}  // namespace
}  // namespace vorlo
