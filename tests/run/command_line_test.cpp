// The program's command line, start-up output and exit status, seen from
// outside.
#include <cstdlib>
#include <string>

#include "tests/run/run_fixture.h"

namespace vorlo {
namespace {

using CommandLine = ProgramRun;

// Starts with a blank because the tests put "usage: " and the program's path in front of it.
const char* const usage_lines =
    " options\nValid options are:\n"
    "      [-f parameterfile]     read named parameter file\n"
    "      [-c checkpointfile]    restart from name checkpoint file\n"
    "      [-p name=value]        set parameter name to value\n"
    "      [-q]                   run in quiet mode\n"
    "      [-d symbol]            define symbol\n"
    "      [-u symbol]            undefine symbol\n";

// The line that closes the list of errors whenever the command line itself was at fault.
const char* const dying = "FATAL ERROR: command line errors occurred.  dying.\n";

// Running without arguments counts as an error: the banner goes to standard output, the usage to
// standard error, the status is 1 and no log is created.
TEST_F(CommandLine, NoArgumentsShowsTheBannerThenTheUsage) {
  run_result r = run("");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner_and_first_lines);
  EXPECT_EQ(r.err, std::string("usage: ") + VORLO_BINARY + usage_lines);
  EXPECT_FALSE(exists("vorlo.sys"));
}

// Asking for help is a success, so here the same usage text goes to standard output with status 0
// and standard error stays empty.
TEST_F(CommandLine, HelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    run_result r = run(option);
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_TRUE(starts_with(r.out, std::string("usage: ") + VORLO_BINARY + usage_lines)) << r.out;
    for (const char* line :
         {"      [-h, --help]           show this text and end\n",
          "      [--version]            show the version and build and end\n",
          "max_generations, pop_size, breed_phases, breed[N].operator, breed[N].rate, app.trail\n",
          "docs/parameters.md"})
      EXPECT_TRUE(contains(r.out, line)) << line << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, VORLO_SOURCE_DIR)) << r.out;
    EXPECT_EQ(r.err, "") << option;
  }
  run_result r = run("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(starts_with(r.out, "[ kernel version 1.0; 11 July 1995.\n[ vorlo 1.0, ")) << r.out;
  EXPECT_TRUE(contains(r.out, " build.\n")) << r.out;
}

TEST_F(CommandLine, EveryBadArgumentIsReportedBeforeTheRunEnds) {
  // The options -q, -f and -p must stand alone, so text attached to them makes the whole word
  // unrecognized. A name or value that is missing or blank is malformed, yet the entirely blank '
  // ' produces no message at all. The last -p has nothing after it.
  run_result r = run("-qx -fx -pname=value foo -- -z -p '=5' -p 'name=  ' -p '   ' -p");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(banner_and_first_lines) +
                       "ERROR: unrecognized command line option: \"-qx\".\n"
                       "ERROR: unrecognized command line option: \"-fx\".\n"
                       "ERROR: unrecognized command line option: \"-pname=value\".\n"
                       "ERROR: unrecognized command line option: \"foo\".\n"
                       "ERROR: unrecognized command line option: \"--\".\n"
                       "ERROR: unrecognized command line option: \"-z\".\n"
                       "ERROR: malformed parameter: \"=5\".\n"
                       "ERROR: malformed parameter: \"name=  \".\n"
                       "ERROR: command line option \"-p\" needs an argument.\n" +
                       dying);
  EXPECT_EQ(r.err, std::string("\"") + VORLO_BINARY +
                       " --help\" lists the options.\nexiting due to fatal error.\n");
  // The run ends before its log is opened, so the messages exist only on the standard streams.
  EXPECT_FALSE(exists("vorlo.sys"));
}

TEST_F(CommandLine, OptionsThatNeedAnArgumentAtTheEnd) {
  for (const std::string option : {"-f", "-c", "-d", "-u"}) {
    // With -q in front, the messages go to standard error instead of standard output; the run
    // without -q further down shows the normal route.
    run_result r = run("-q " + option);
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, "ERROR: command line option \"" + option + "\" needs an argument.\n" + dying +
                         "exiting due to fatal error.\n")
        << option;
  }
  run_result r = run(std::string("-d"));
  EXPECT_TRUE(contains(
      r.out, "ERROR: command line option \"-d\" needs an argument.\n" + std::string(dying)));
}

TEST_F(CommandLine, CompletedRunWritesTheLogAndEndsWithZero) {
  write_small_run("small.params");
  run_result r = run("-f small.params");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  std::string log = read("vorlo.sys");
  EXPECT_TRUE(starts_with(log, banner_and_first_lines)) << log;
  // The log and standard output must be identical, including the banner printed before the log
  // could be opened: that text is held and written to the log later.
  EXPECT_EQ(log, r.out);
  EXPECT_TRUE(contains(log, "\nSYSTEM STATISTICS\n\n------- memory -------\n"));
  EXPECT_TRUE(contains(log, "           not freed:      0\n"));
  EXPECT_TRUE(contains(log, "\n------- time -------\n             overall:      "));
  EXPECT_TRUE(contains(log, "s wall\n"));
  EXPECT_TRUE(contains(log, "\n------- generation spaces -------\n      space   0 size:      "));
  EXPECT_FALSE(contains(log, "ephemeral random constants -------"));
  EXPECT_TRUE(contains(log, "    no random number seed specfied; using 1.\n"));
  for (const char* extension : {".gen", ".prg", ".stt", ".bst", ".his"}) {
    EXPECT_TRUE(exists(std::string("vorlo") + extension)) << extension;
  }
}

TEST_F(CommandLine, QuietModeKeepsOnlyTheLinesBeforeTheOptions) {
  write_small_run("small.params");
  run_result r = run("-f small.params -q");
  EXPECT_EQ(r.status, 0);
  // Quiet mode silences the terminal only from the options onward. The banner is already out by
  // then, and the log still receives everything, as the next check shows.
  EXPECT_EQ(r.out, banner_and_first_lines);
  EXPECT_TRUE(contains(read("vorlo.sys"), "SYSTEM STATISTICS"));

  // The seed is refused after the log has been opened, so the reason is found there and standard
  // error gets just the closing line.
  r = run("-q -f small.params -p random_seed=1618034");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner_and_first_lines);
  EXPECT_EQ(r.err, "exiting due to fatal error.\n");
  EXPECT_TRUE(contains(read("vorlo.sys"), "FATAL ERROR: random_seed 1618034 cannot be used"));
}

// Before the run log is open, quiet mode would leave the reason for a fatal
// error nowhere: what was held for the log after -q goes to standard error.
TEST_F(CommandLine, QuietFatalErrorsBeforeTheLogOpensReachStandardError) {
  write("bad.params", "pop_size = 20\nno equals sign here\n");
  const struct {
    const char* arguments;
    const char* messages;
  } cases[] = {
      {"-p output.detail=40 -q -f bad.params",
       "ERROR: bad.params line 2: syntax error.\n"
       "FATAL ERROR: some syntax errors occurred parsing \"bad.params\".\n"},
      {"-q -c missing.ckp", "FATAL ERROR: couldn't read checkpoint \"missing.ckp\".\n"},
  };
  for (const auto& c : cases) {
    run_result r = run(c.arguments);
    EXPECT_EQ(r.status, 1) << c.arguments;
    // A prefix test, since in the first case an option is handled before -q takes effect, so
    // output after the banner is left open.
    EXPECT_TRUE(starts_with(r.out, banner_and_first_lines)) << c.arguments;
    EXPECT_FALSE(contains(r.out, "FATAL ERROR")) << c.arguments;
    // Equality shows that standard error carries the held messages and the closing line and
    // nothing else.
    EXPECT_EQ(r.err, std::string(c.messages) + "exiting due to fatal error.\n") << c.arguments;
    EXPECT_FALSE(exists("vorlo.sys"));
  }
}

TEST_F(CommandLine, BaseNameAndTheOrderOfOptions) {
  write_small_run("small.params", "output.basename = fromfile\n");
  // Options take effect in the order given: the file sets fromfile, then the later -p replaces it
  // with run1, and all six output files follow that name.
  EXPECT_EQ(run("-f small.params -p output.basename=run1").status, 0);
  for (const char* extension : {".sys", ".gen", ".prg", ".stt", ".bst", ".his"}) {
    EXPECT_TRUE(exists(std::string("run1") + extension)) << extension;
  }
  EXPECT_FALSE(exists("fromfile.sys"));
  EXPECT_FALSE(exists("vorlo.sys"));
  // In the opposite order the file is read last, so its value wins over the one from -p.
  EXPECT_EQ(run("-p output.basename=run2 -f small.params").status, 0);
  EXPECT_TRUE(exists("fromfile.sys"));
  EXPECT_FALSE(exists("run2.sys"));
}

TEST_F(CommandLine, SymbolsFromTheCommandLineReachParameterFiles) {
  // Exactly one of the two blocks applies, so the name of the log tells whether NAMED was defined
  // when the file was read.
  write_small_run("small.params",
                  "%ifdef NAMED\noutput.basename = named\n%endif\n"
                  "%ifndef NAMED\noutput.basename = unnamed\n%endif\n");
  // Unlike -p, -d accepts its argument attached. The symbol has to come before -f, because the
  // file's conditions are decided while it is being read.
  EXPECT_EQ(run("-dNAMED -f small.params").status, 0);
  EXPECT_TRUE(exists("named.sys"));
  // The later -u cancels the definition made just before it.
  EXPECT_EQ(run("-d 'NAMED  ' -u NAMED -f small.params").status, 0);
  EXPECT_TRUE(exists("unnamed.sys"));
  // Clears the logs of the two earlier runs; otherwise named.sys would already exist and the last
  // checks would prove nothing about the third run.
  std::system(("rm -f '" + folder_ + "'/*.sys").c_str());
  EXPECT_EQ(run("-d NAMED -f small.params").status, 0);
  EXPECT_TRUE(exists("named.sys"));
  EXPECT_FALSE(exists("unnamed.sys"));
}

TEST_F(CommandLine, DetailLevelFiltersTheRunLog) {
  write_small_run("small.params", "output.detail = 10\n");
  // The detail level arrives with the parameter file, after the banner was produced. The banner
  // therefore stays in the log, while the closing statistics are filtered from both the log and
  // standard output.
  run_result r = run("-f small.params");
  EXPECT_EQ(r.status, 0);
  std::string log = read("vorlo.sys");
  EXPECT_TRUE(starts_with(log, banner_and_first_lines));  // held text is never filtered again
  EXPECT_FALSE(contains(log, "SYSTEM STATISTICS"));
  EXPECT_FALSE(contains(r.out, "SYSTEM STATISTICS"));
}

TEST_F(CommandLine, ParameterFileErrorsEndTheRun) {
  write("broken.params", "pop_size = 20\nnonsense\n");
  run_result r = run("-f broken.params");
  EXPECT_EQ(r.status, 1);
  // The message gives the line within the file, and the fatal error follows once the syntax errors
  // have been reported.
  EXPECT_TRUE(contains(r.out,
                       "ERROR: broken.params line 2: syntax error.\n"
                       "FATAL ERROR: some syntax errors occurred parsing \"broken.params\".\n"));
  r = run("-f missing.params");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "FATAL ERROR: can't open parameter file \"missing.params\".\n"));
}

// The run goes on, but its end tells that its output is incomplete.
TEST_F(CommandLine, UnwritableOutputFilesAreReportedAndTheRunGoesOn) {
  write_small_run("small.params");
  // A folder under the output file's name makes opening it for writing fail whatever the user's
  // permissions, which would not hold for a read-only file when running as root.
  ASSERT_EQ(std::system(("mkdir '" + folder_ + "/vorlo.gen'").c_str()), 0);
  run_result r = run("-f small.params");
  // The run completes and still prints its statistics, but the status is 1 so that a caller
  // notices the missing output.
  EXPECT_EQ(r.status, 1);
  const std::string log = read("vorlo.sys");
  EXPECT_TRUE(contains(log, "ERROR: can't open output file \"vorlo.gen\".\n"));
  EXPECT_TRUE(contains(log, "SYSTEM STATISTICS"));
  // This must be the very last line, after the statistics, where it names the file and its number
  // of failures.
  EXPECT_EQ(test_support::lines_of(log).back(),
            "ERROR: 1 write(s) failed, to vorlo.gen (1); the run's output is incomplete.");
  EXPECT_EQ(r.out, log);
}

// Checkpoints carry the whole parameter database, which shows what the
// command line left in it.
TEST_F(CommandLine, CheckpointOptionsAndStoredDefaults) {
  write_small_run("small.params", "checkpoint.interval = 0\n");
  ASSERT_EQ(run("-f small.params -p probabilistic_operators=Yes").status, 0);
  // The checkpoint appears even though the interval is 0.
  ASSERT_TRUE(exists("gp000001.ckp"));
  std::string checkpoint = read("gp000001.ckp");
  EXPECT_TRUE(contains(checkpoint,
                       "#output.basename = vorlo\n#output.stt_interval = 1\n#output.detail = 50\n"
                       "#output.bestn = 1\n#output.digits = 4\n#init.method = half_and_half\n"
                       "#init.depth = 2-6\n#init.random_attempts = 100\n"
                       "#checkpoint.filename = gp%06d.ckp\n#multiple.subpops = 1\n"))
      << checkpoint;
  // "Yes" was given on the command line, but the database stores the normalised "1".
  EXPECT_TRUE(contains(checkpoint, "#probabilistic_operators = 1\n"));
  EXPECT_TRUE(contains(checkpoint, "#random_seed = 1\n"));

  run_result r = run("-f small.params -p probabilistic_operators=maybe");
  // An illegal value is reported and replaced by the default, and the run still ends successfully.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.out,
                       "ERROR: \"maybe\" is not a legal value for \"probabilistic_operators\"; "
                       "assuming default.\n"));

  // After -c, a later -p is read as on a fresh run: "on" breeds as "1" does.
  ASSERT_EQ(run("-f small.params -p probabilistic_operators=off").status, 0);
  // The run just above rewrote gp000001.ckp with the operators switched off, so "1" and "on" have
  // to override what the checkpoint stores.
  for (const std::string value : {"1", "on", "0"}) {
    // Here -c comes first so that the -p options change the restored parameters. Raising
    // max_generations gives the restarted run something to do, and a base name for each value
    // keeps the tables apart for the comparison afterwards.
    ASSERT_EQ(run("-c gp000001.ckp -p max_generations=3 -p probabilistic_operators=" + value +
                  " -p output.basename=resumed-" + value)
                  .status,
              0);
    // Each pass overwrites gp000003.ckp, so it has to be read inside the loop. "on" must have been
    // stored as "1".
    EXPECT_TRUE(contains(read("gp000003.ckp"), "#probabilistic_operators = " +
                                                   std::string(value == "0" ? "0" : "1") + "\n"));
  }
  EXPECT_EQ(read("resumed-on.stt"), read("resumed-1.stt"));
  // The different table for "0" shows that the setting really affects breeding; without it, the
  // equality above could hold for a setting that is ignored.
  EXPECT_NE(read("resumed-0.stt"), read("resumed-1.stt"));

  // The second -c is refused without taking its argument, so the file name is then read as an
  // option of its own and causes a second error.
  r = run("-c gp000001.ckp -c gp000001.ckp");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out,
                       "ERROR: can't load multiple checkpoint files.\n"
                       "ERROR: unrecognized command line option: \"gp000001.ckp\".\n" +
                           std::string(dying)));
}

}  // namespace
}  // namespace vorlo
