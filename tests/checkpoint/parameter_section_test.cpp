// The parameter section of checkpoints: what is written, what reads back, and
// the message each kind of damage gets.
#include "kernel/checkpoint/parameter_section.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kernel/checkpoint/checkpoint_io.h"
#include "kernel/services/parameters.h"
#include "tests/support/fatal_exit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/text.h"

namespace vorlo {
namespace {

using test_support::literally;

// These tests pass the parameter database through its checkpoint text in both directions. The
// fixture starts each test with a fresh database; written() captures what the section writer
// produces, and reader_on() turns a string into an open checkpoint for the section reader. The
// tests share the one reader_, so its file must be closed before another text is loaded.
class ParameterSection : public testing::Test {
 protected:
  void SetUp() override { initialize_parameters(); }
  void TearDown() override {
    if (reader_.file != nullptr) std::fclose(reader_.file);
    free_parameters();
  }

  static std::string written() {
    std::FILE* file = std::tmpfile();
    write_parameter_section(file);
    std::string text = test_support::file_text(file);
    std::fclose(file);
    return text;
  }

  // A reader on a checkpoint file holding `text`, inside the parameter section.
  checkpoint_reader& reader_on(const std::string& text) {
    test_support::write_file(path_, text);
    open_checkpoint_input(reader_, path_.c_str());
    // The section is set by hand because the reader starts directly at the parameter lines; the
    // "corrupted" message expected below names it.
    reader_.section = "parameter";
    return reader_;
  }

  test_support::scratch_folder folder_;
  // Initialized from folder_, so it has to stay declared after it.
  std::string path_ = folder_.file("gp.ckp");
  checkpoint_reader reader_;
};

TEST_F(ParameterSection, LeavesOutTheMachineSettings) {
  add_parameter("plain", "v", 0);
  // Left out of the text and of the count as well: three entries are added, but parameter-count is
  // 2.
  add_parameter("eval.threads", "8", 0);
  add_parameter("after", "w", 0);
  EXPECT_EQ(written(), "parameter-count: 2\n#plain = v\n#after = w\n");
}

TEST_F(ParameterSection, ReadsBackOverTheDatabase) {
  const std::string long_value(2000, 'z');
  add_parameter("plain", "v", 0);
  // A line break in a value is written as a new line starting with '+', so the " = " in the second
  // line stays part of the value instead of starting another entry.
  add_parameter("multi", "line one\nline two = still value", copy_name | copy_value);
  add_parameter("long", long_value.c_str(), copy_name | copy_value);
  const std::string text = written();
  EXPECT_EQ(text,
            "parameter-count: 3\n#plain = v\n#multi = line one\n+line two = still value\n#long = " +
                long_value + "\n");
  // A new database with one clashing and one unrelated name shows that reading replaces "plain",
  // adds the missing entries and leaves "kept" alone.
  free_parameters();
  initialize_parameters();
  add_parameter("plain", "old", 0);
  add_parameter("kept", "yes", 0);
  read_parameter_section(reader_on(text + "section: erc\n"));
  // Reading must stop exactly before the next section header, whose first letter is still unread.
  EXPECT_EQ(std::fgetc(reader_.file), 's');
  EXPECT_STREQ(get_parameter("plain"), "v");
  EXPECT_STREQ(get_parameter("multi"), "line one\nline two = still value");
  EXPECT_EQ(get_parameter("long"), long_value);
  EXPECT_STREQ(get_parameter("kept"), "yes");
}

TEST_F(ParameterSection, DamageIsFatalAndNamesTheFile) {
  const std::string layout = "error in parameter section of checkpoint file.  (\"" + path_ + "\")";
  const std::string corrupted =
      "checkpoint file corrupted in parameter section.  (\"" + path_ + "\")";
  const struct {
    const char* text;
    const std::string& message;
  } cases[] = {
      {"parameter-count: 1\nname = value\nsection: erc\n", layout},  // no '#'
      {"parameter-count: 2\n#a = 1\nsection: erc\n", layout},        // too few entries
      {"parameter-count: 1\n#no separator\nsection: erc\n", layout},
      {"parameter-count: 1\n#a = 1\n", layout},  // nothing after the section
      {"parameter-count: -1\nsection: erc\n", layout},
      {"parameter-count: 99999\n#a = 1\nsection: erc\n", layout},  // more than the file holds
      {"parameter-count: 1\n#a = 1", corrupted},                   // unfinished line
      {"parameter-count: x\n", corrupted},
      {"parameter-count:  1\n#a = 1\nsection: erc\n", corrupted},
      {"parameters: 1\n#a = 1\nsection: erc\n", corrupted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    checkpoint_reader& reader = reader_on(c.text);
    // The file is opened before this statement, so only the section reader can produce the
    // expected message.
    VORLO_EXPECT_FATAL_OUTPUT(read_parameter_section(reader),
                              literally("FATAL ERROR: " + c.message));
    // reader_on() does not close an earlier file, so each case closes its own; the null pointer
    // then keeps TearDown from closing the last one twice.
    std::fclose(reader_.file);
    reader_.file = nullptr;
  }
}

}  // namespace
}  // namespace vorlo
