// Parameter files: comments, continuation lines, directives and the reporting
// of every syntax error before the run ends.
#include "kernel/services/param_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/services/session.h"
#include "tests/support/fatal_exit.h"
#include "tests/support/files.h"

namespace vorlo {
namespace {

using test_support::read_file;
using test_support::write_file;

// Writes small parameter files into the session's folder, reads them into the parameter database
// and checks the values, the symbols and the run log. A line with a syntax error is logged and
// reading goes on, so that one pass finds them all before a single fatal error ends the run. Tests
// of that ending read the file in a child process and learn the outcome from run.sys. One test
// goes the other way, writing the database out and reading it back.
class ParamFile : public ServicesSession {
 protected:
  // The base set-up comes first because it enters the scratch folder and ends by turning quiet
  // mode off, which would undo the setting made here. The streams are opened so that messages land
  // in run.sys.
  void SetUp() override {
    ServicesSession::SetUp();
    set_quiet_mode(1);
    open_output_streams();
  }
  // Reads `text` as a parameter file that must end in a fatal error; returns
  // what the run log got.
  std::string fails(const std::string& text) {
    write_file("bad.params", text);
    // Parameters read in the child process are lost to the parent; the log on disk is what comes
    // back.
    EXPECT_EXIT(VORLO_AT_BOUNDARY(read_parameter_file("bad.params")), testing::ExitedWithCode(1),
                "exiting due to fatal error");
    return read_file("run.sys");
  }
};

using ParamFileDeathTest = ParamFile;

// Gives a missing parameter a readable text, so a failed comparison prints it in place of a null
// pointer. A parameter whose value is that same text would look missing.
const char* value(const char* name) {
  const char* v = get_parameter(name);
  return v != nullptr ? v : "(absent)";
}

TEST_F(ParamFile, CommentsBlanksAndContinuations) {
  write_file("a.params",
             "# a comment line\n"
             "pop_size = 500 # trailing comment\n"
             "max_generations = 51 ; other comment\n"
             "\n"
             "   \t \n"
             "list = first \\\n"
             "# a comment inside the assignment\n"
             "\n"
             "      second\\  \n"
             "\\\n"
             "third\n"
             "last = no newline;comment");
  read_parameter_file("a.params");
  EXPECT_STREQ(value("pop_size"), "500");
  EXPECT_STREQ(value("max_generations"), "51");
  // A continuation backslash goes but its newline stays, even with blanks after the backslash. The
  // comment line and the empty line add nothing and leave the continuation pending, whereas the
  // line holding a lone backslash adds an empty line, hence the two newlines before "third".
  EXPECT_STREQ(value("list"), "first \n      second\n\nthird");
  EXPECT_STREQ(value("last"), "no newline");
  EXPECT_EQ(read_file("run.sys"), "");
}

TEST_F(ParamFile, ConditionalDirectives) {
  // Defined before the file is read, as a symbol from outside would be.
  define_symbol("FROM_COMMAND_LINE");
  write_file("d.params",
             "%ifdef FROM_COMMAND_LINE\n"
             "a = 1\n"
             "%endif\n"
             "%ifdef MISSING\n"
             "b = 1\n"
             "%define SKIPPED\n"
             "%bogus directive is ignored while skipping\n"
             "%ifndef MISSING\n"
             "c = 1\n"
             "%define LOCAL\n"
             "%endif\n"
             "%ifdefLOCAL\n"
             "d = 1\n"
             "%undefine LOCAL\n"
             "%ifdef LOCAL\n"
             "e = 1\n"
             "%endif anything\n"
             "f = 1\n");
  read_parameter_file("d.params");
  EXPECT_STREQ(value("a"), "1");
  EXPECT_STREQ(value("b"), "(absent)");
  EXPECT_EQ(symbol_defined("SKIPPED"), 0);
  // Conditions do not nest: the %ifndef inside the skipped block replaces the failed %ifdef, so c
  // is read although the outer condition is false.
  EXPECT_STREQ(value("c"), "1");
  EXPECT_STREQ(value("d"), "1");
  EXPECT_EQ(symbol_defined("LOCAL"), 0);
  EXPECT_STREQ(value("e"), "(absent)");
  // Text after %endif does not keep it from ending the skipped block; otherwise f would be missing
  // like e.
  EXPECT_STREQ(value("f"), "1");
}

TEST_F(ParamFile, UnknownDirectiveIsReportedButNotFatal) {
  write_file("u.params", "a = 1\n%include other\nb = 2\n");
  read_parameter_file("u.params");
  // Reading goes on past the unknown directive and the run does not end, unlike after a syntax
  // error.
  EXPECT_STREQ(value("b"), "2");
  EXPECT_EQ(read_file("run.sys"), "ERROR: u.params line 2: unknown directive.\n");
}

// Only the newline ends a line, and trimming removes only blanks, tabs and
// newlines, so a carriage return stays in the value; it is white space for
// the continuation backslash and for blank lines.
TEST_F(ParamFile, CarriageReturnsStayInTheText) {
  write_file("w.params", "init.method = full\r\n\r\nlist = a \\\r\nb\r\n%define S\r\n");
  read_parameter_file("w.params");
  EXPECT_STREQ(value("init.method"), "full\r");
  // The return after the backslash vanishes with it, while the one after b belongs to the value.
  EXPECT_STREQ(value("list"), "a \nb\r");
  // The return does not become part of the symbol's name.
  EXPECT_EQ(symbol_defined("S"), 1);
  EXPECT_EQ(read_file("run.sys"), "");
}

TEST_F(ParamFile, LongLinesAreReadWhole) {
  std::string long_value(3000, 'q');
  write_file("l.params", "long = " + long_value + "\n");
  read_parameter_file("l.params");
  EXPECT_EQ(std::string(value("long")), long_value);
}

// Every text a parameter file can hold is written so that reading it back
// gives the same entry; the others are written as comments, with a warning.
TEST_F(ParamFile, WrittenDatabaseReadsBackToTheSameEntries) {
  // Each text strains one rule of the reader. "1 = 2" must split at the first equals sign. The
  // empty line in "lines" has to be written as a lone backslash, since a truly empty line is
  // skipped. In "backslash inside" a line ends in a backslash of its own, and just the one added
  // for continuation may be removed.
  const std::pair<const char*, const char*> entries[] = {
      {"plain", "1"},
      {"breed[1].operator", "crossover, select=(tournament, size=7), keep_trying=on"},
      {"lines", "first\n  second, indented\n\nafter a blank line"},
      {"trailing blanks", "a  \nb"},
      {"backslash inside", "a\\b\\\nc"},
      {"x", "1 = 2"},
      {"__define:SYMBOL", "1"},
      {"carriage", "a\r"},
  };
  for (const auto& [name, text] : entries) add_parameter(name, text, 0);
  // These three cannot survive a reading: "# b" would be dropped as a comment, "%define X" would
  // stand on its own line as a directive, and the final backslash would pull in the following
  // line.
  add_parameter("comment", "a # b", 0);
  add_parameter("directive", "a\n%define X", 0);
  add_parameter("continues", "ends in \\", 0);

  std::FILE* file = std::fopen("written.params", "w");
  ASSERT_NE(file, nullptr);
  // The result counts the entries that had to be written as comments.
  EXPECT_EQ(write_parameter_file(file, "written.params"), 3);
  // Closing brings the buffered text to disk, and emptying the database then ensures that what is
  // found later came from the file.
  std::fclose(file);
  free_parameters();
  initialize_parameters();
  read_parameter_file("written.params");
  for (const auto& [name, text] : entries) EXPECT_STREQ(value(name), text) << name;
  for (const char* name : {"comment", "directive", "continues"})
    EXPECT_STREQ(value(name), "(absent)") << name;
  // A search and not a full comparison, because the log also holds the warnings for the other two
  // entries.
  EXPECT_NE(read_file("run.sys").find(
                "WARNING: parameter \"comment\" cannot be written to \"written.params\""),
            std::string::npos);
}

TEST_F(ParamFile, LaterFilesOverrideEarlierOnes) {
  // Symbols live in the database, so SHARED outlasts the first file and opens the block in the
  // second.
  write_file("1.params", "x = 1\n%define SHARED\n");
  write_file("2.params", "%ifdef SHARED\nx = 2\n%endif\n");
  read_parameter_file("1.params");
  read_parameter_file("2.params");
  EXPECT_STREQ(value("x"), "2");
}

TEST_F(ParamFileDeathTest, EverySyntaxErrorIsReportedThenTheRunEnds) {
  std::string log = fails(
      "# line 1\n"
      "word\n"
      "good = 1\n"
      " %ifdef X\n"
      "\n"
      "= 3\n"
      "name = \\\n"
      "\n"
      "  \n");
  EXPECT_EQ(log,
            "ERROR: bad.params line 2: syntax error.\n"
            "ERROR: bad.params line 4: syntax error.\n"
            "ERROR: bad.params line 6: syntax error.\n"
            "ERROR: unexpected EOF.\n"
            "FATAL ERROR: some syntax errors occurred parsing \"bad.params\".\n");
}

TEST_F(ParamFileDeathTest, BinaryFilesAreSyntaxErrorsNotCrashes) {
  // The literal is split after \x7f because the E that follows is a hexadecimal digit and would
  // join the escape.
  static const char bytes[] =
      "\x7f"
      "ELF\x02\x01\x01\0\0\0a=b\0c\n\xff\xfe=\x01\n\0\0";
  // The explicit length keeps the embedded zero bytes and drops just the literal's terminator.
  std::string garbage(bytes, sizeof bytes - 1);
  std::string log = fails(garbage);
  EXPECT_EQ(log,
            "ERROR: bad.params line 1: syntax error.\n"
            "ERROR: bad.params line 3: syntax error.\n"
            "FATAL ERROR: some syntax errors occurred parsing \"bad.params\".\n");
}

TEST_F(ParamFileDeathTest, MissingFilesAndFoldersCannotBeOpened) {
  EXPECT_EXIT(VORLO_AT_BOUNDARY(read_parameter_file("no_such.params")), testing::ExitedWithCode(1),
              "exiting due to fatal error");
  // On Linux fopen can open a folder for reading, so success there is not enough to accept the
  // path.
  ASSERT_EQ(mkdir("folder.params", 0700), 0);
  EXPECT_EXIT(VORLO_AT_BOUNDARY(read_parameter_file("folder.params")), testing::ExitedWithCode(1),
              "exiting due to fatal error");
  EXPECT_EQ(read_file("run.sys"),
            "FATAL ERROR: can't open parameter file \"no_such.params\".\n"
            "FATAL ERROR: can't open parameter file \"folder.params\".\n");
}

}  // namespace
}  // namespace vorlo
