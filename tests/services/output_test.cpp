// Output streams: held text, detail filtering, the console echo and the
// message routine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/services/session.h"
#include "tests/support/fatal_exit.h"
#include "tests/support/files.h"

namespace vorlo {
namespace {

using test_support::read_file;

using Output = ServicesSession;
using OutputDeathTest = ServicesSession;

// Writes to the output streams before, during and after their opening, then compares the captured
// console and the files in the session's folder with the expected text. Text for out_sys goes both
// to the console and to run.sys, subject to the detail level and quiet mode, while the other
// streams have just their files. Capture has to start before the writes it should see, and the
// files other than run.sys are read after a flush or a close.
TEST_F(Output, TextWrittenBeforeOpeningComesFirst) {
  testing::internal::CaptureStdout();
  write_text(out_sys, 0, "banner\n");
  write_message(out_sys, 30, "line %d\n", 1);
  write_message(out_gen, 10, "gen %s\n", "early");
  open_output_streams();
  write_message(out_sys, 30, "line %d\n", 2);
  write_message(out_gen, 10, "gen late\n");
  flush_output_streams();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "banner\nline 1\nline 2\n");
  EXPECT_EQ(read_file("run.sys"), "banner\nline 1\nline 2\n");
  EXPECT_EQ(read_file("run.gen"), "gen early\ngen late\n");
  for (const char* extension : {".prg", ".stt", ".bst", ".his"}) {
    EXPECT_EQ(read_file(std::string("run") + extension), "") << extension;
  }
}

TEST_F(Output, DetailLevelFiltersFilesButNotTheEchoOfReadyText) {
  // Opening the streams reads this parameter, so it has to be in the database first; it replaces
  // the session's level of 50.
  add_parameter("output.detail", "20", 0);
  open_output_streams();
  EXPECT_EQ(detail_at_least(20), 1);
  EXPECT_EQ(detail_at_least(21), 0);
  testing::internal::CaptureStdout();
  // At level 20, ready text of level 30 still reaches the console but not the file, and a
  // formatted message of level 30 reaches neither. Level 20 itself passes, so the limit is
  // inclusive.
  write_text(out_sys, 30, "ready\n");
  write_message(out_sys, 30, "formatted\n");
  write_message(out_sys, 20, "shown\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ready\nshown\n");
  EXPECT_EQ(read_file("run.sys"), "shown\n");
}

TEST_F(Output, OnlyLevelsFromOneToHundredAreAccepted) {
  for (const char* value : {"0", "101", " -5"}) {
    // Set again on each pass, so that finding 50 afterwards shows the refused value changed
    // nothing.
    set_detail_level(50);
    add_parameter("output.detail", value, 0);
    open_output_streams();
    EXPECT_EQ(detail_at_least(50), 1) << value;
    EXPECT_EQ(detail_at_least(51), 0) << value;
  }
  set_detail_level(1);
  EXPECT_EQ(detail_at_least(2), 0);
  set_detail_level(100);
  EXPECT_EQ(detail_at_least(100), 1);
}

TEST_F(Output, MessagesAreEchoedVerbatimAndNeverCut) {
  open_output_streams();
  testing::internal::CaptureStdout();
  // The argument holds a %d of its own: once formatted, the message must not serve as a format
  // again.
  signal_error(msg_warning, "can't read \"%s\".", "a%d.txt");
  signal_error(msg_error, "plain");
  // Long enough to reveal a fixed formatting buffer of any smaller size.
  std::string long_text(10000, 'x');
  write_message(out_sys, 0, "%s|\n", long_text.c_str());
  std::string expected = "WARNING: can't read \"a%d.txt\".\nERROR: plain\n" + long_text + "|\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  EXPECT_EQ(read_file("run.sys"), expected);
}

TEST_F(Output, QuietModeSilencesTheConsoleOnly) {
  set_quiet_mode(1);
  open_output_streams();
  testing::internal::CaptureStdout();
  write_text(out_sys, 0, "hidden\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(read_file("run.sys"), "hidden\n");
}

TEST_F(OutputDeathTest, FatalErrorEndsTheProcess) {
  set_quiet_mode(1);
  open_output_streams();
  // The statement runs in a child process, so its exit does not end the test, and the parent can
  // read the child's line from run.sys. The anchored pattern allows nothing else on standard
  // error.
  EXPECT_EXIT(VORLO_AT_BOUNDARY(signal_error(msg_fatal, "gone %d.", 3)), testing::ExitedWithCode(1),
              "^exiting due to fatal error.\n$");
  EXPECT_EQ(read_file("run.sys"), "FATAL ERROR: gone 3.\n");
}

TEST_F(Output, BestFileIsRewrittenAfterReopening) {
  open_output_streams();
  write_message(out_bst, 10, "first\n");
  reopen_output_stream(out_bst);  // open already: nothing happens
  write_message(out_bst, 10, "second\n");
  close_output_stream(out_bst);
  EXPECT_EQ(output_stream_file(out_bst), nullptr);
  EXPECT_EQ(read_file("run.bst"), "first\nsecond\n");
  // Shorter, then longer, then nothing: each close leaves exactly the text
  // written since the reopen.
  for (const char* text : {"latest\n", "the longest text of all\n", ""}) {
    reopen_output_stream(out_bst);
    ASSERT_NE(output_stream_file(out_bst), nullptr);
    write_text(out_bst, 10, text);
    close_output_stream(out_gen);  // not resettable: stays open
    EXPECT_NE(output_stream_file(out_gen), nullptr);
    close_output_stream(out_bst);
    EXPECT_EQ(read_file("run.bst"), text);
  }
  // A run that ends while the file is being rewritten leaves the new text.
  reopen_output_stream(out_bst);
  write_text(out_bst, 10, "cut\n");
  // Closing all streams together has to finish the rewrite just as closing out_bst alone does.
  close_output_streams();
  EXPECT_EQ(read_file("run.bst"), "cut\n");
}

TEST_F(Output, AStreamThatCannotOpenIsReportedAndKeepsItsText) {
  // A folder of that name makes opening the file for writing fail whatever the user's permissions,
  // even for root.
  ASSERT_EQ(mkdir("run.gen", 0700), 0);
  testing::internal::CaptureStdout();
  open_output_streams();
  write_message(out_gen, 10, "held\n");
  // One stream's failure must not stop the others from opening, so this text has to arrive.
  write_message(out_prg, 10, "written\n");
  flush_output_streams();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: can't open output file \"run.gen\".\n");
  EXPECT_EQ(output_stream_file(out_gen), nullptr);
  EXPECT_EQ(read_file("run.prg"), "written\n");
  EXPECT_EQ(read_file("run.sys"), "ERROR: can't open output file \"run.gen\".\n");
}

}  // namespace
}  // namespace vorlo
