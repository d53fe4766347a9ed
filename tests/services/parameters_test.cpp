// The parameter database: storage order, assignments, symbols and booleans.
#include "kernel/services/parameters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fatal_exit.h"

namespace vorlo {
namespace {

// Exercises the parameter database, which is shared by the whole process, so each test starts it
// empty and frees it afterwards. Entries arrive through add_parameter, through a parsed assignment
// or as a symbol, which is an ordinary entry under a prefixed name, and get_parameter finds them
// all alike. Storage order shows through names(), which lets the tests see where deleting and
// replacing leave an entry.
class Parameters : public testing::Test {
 protected:
  void SetUp() override { initialize_parameters(); }
  void TearDown() override { free_parameters(); }

  // Lists the names in storage order, as strings of its own that later changes to the database
  // cannot affect.
  static std::vector<std::string> names() {
    std::vector<std::string> result;
    for (int i = 0; i < parameter_count(); ++i) result.push_back(parameter_at(i).name);
    return result;
  }
};

TEST_F(Parameters, DeletingMovesTheLastEntryIntoTheGap) {
  add_parameter("a", "1", 0);
  add_parameter("b", "2", 0);
  add_parameter("c", "3", 0);
  EXPECT_EQ(delete_parameter("a"), 1);
  // The result tells whether there was an entry to delete.
  EXPECT_EQ(delete_parameter("a"), 0);
  // From a, b, c the last entry moves into slot 0, giving c, b; an index held across a deletion
  // may thus name another entry.
  EXPECT_EQ(names(), (std::vector<std::string>{"c", "b"}));
  // Replacing a value keeps the entry in its slot.
  add_parameter("b", "new", copy_name | copy_value);
  EXPECT_EQ(names(), (std::vector<std::string>{"c", "b"}));
  EXPECT_STREQ(get_parameter("b"), "new");
  EXPECT_EQ(get_parameter("B"), nullptr);
}

TEST_F(Parameters, GrowsPastItsFirstRoom) {
  for (int i = 0; i < 100; ++i) {
    // This buffer is overwritten on each pass and then goes away, so both texts must be copied.
    char name[16];
    std::snprintf(name, sizeof name, "p%d", i);
    add_parameter(name, name, copy_name | copy_value);
  }
  EXPECT_EQ(parameter_count(), 100);
  EXPECT_STREQ(get_parameter("p0"), "p0");
  EXPECT_STREQ(get_parameter("p99"), "p99");
}

TEST_F(Parameters, ReplacingAnEntryWithItsOwnTextsIsSafe) {
  add_parameter("x", "1", copy_name | copy_value);
  const parameter& entry = parameter_at(0);
  // Both arguments point into the entry being replaced, so the new copies have to be made before
  // the old texts are released.
  add_parameter(entry.name, entry.value, copy_name | copy_value);
  EXPECT_STREQ(get_parameter("x"), "1");
}

TEST_F(Parameters, Assignments) {
  // Result 1 is a syntax error, and 0 covers blank text as well as a stored assignment. A null
  // name leaves nothing to look up; a name with a null value must not have been stored.
  struct {
    const char* text;
    int result;
    const char* name;
    const char* value;
  } cases[] = {
      {"x = 1 = 2", 0, "x", "1 = 2"},
      {"  pop_size\t=  500 \n", 0, "pop_size", "500"},
      {"joined = first\n  second", 0, "joined", "first\n  second"},
      {"   = 5", 1, nullptr, nullptr},
      {"name =   ", 1, "name", nullptr},
      {"word", 1, nullptr, nullptr},
      {" \t\n ", 0, nullptr, nullptr},
      {"", 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_parameter_assignment(c.text), c.result) << c.text;
    if (c.name != nullptr) {
      if (c.value == nullptr) {
        EXPECT_EQ(get_parameter(c.name), nullptr) << c.text;
      } else {
        EXPECT_STREQ(get_parameter(c.name), c.value) << c.text;
      }
    }
  }
  // x, pop_size and joined: refused and blank texts added nothing.
  EXPECT_EQ(parameter_count(), 3);
}

TEST_F(Parameters, LongNamesAndValuesAreKeptWhole) {
  std::string name(1000, 'n');
  std::string value(5000, 'v');
  EXPECT_EQ(parse_parameter_assignment((name + " = " + value).c_str()), 0);
  // The std::string on the right makes this compare characters, not pointers.
  EXPECT_EQ(get_parameter(name.c_str()), value);
}

TEST_F(Parameters, TrimWhitespace) {
  // An array and not a pointer to a literal, because trimming changes the text in place; the
  // result is the new length.
  char text[] = " \t\na b\n\t ";
  EXPECT_EQ(trim_whitespace(text), 3);
  EXPECT_STREQ(text, "a b");
  char blank[] = "  \n";
  EXPECT_EQ(trim_whitespace(blank), 0);
}

TEST_F(Parameters, Symbols) {
  define_symbol("  FOO \t");
  EXPECT_EQ(symbol_defined("FOO"), 1);
  EXPECT_STREQ(get_parameter("__define:FOO"), "1");
  // A plain parameter is no symbol without the prefix, even with the value 1.
  add_parameter("BAR", "1", 0);
  EXPECT_EQ(symbol_defined("BAR"), 0);
  undefine_symbol("FOO ");
  EXPECT_EQ(symbol_defined("FOO"), 0);
  define_symbol("");
  EXPECT_NE(get_parameter("__define:"), nullptr);
  define_symbol("two words");
  // Blanks at the ends are trimmed, but those inside belong to the name.
  EXPECT_EQ(symbol_defined("two words"), 1);
  EXPECT_EQ(symbol_defined("two"), 0);
  parse_parameter_assignment("__define:BAZ = 1");
  EXPECT_EQ(symbol_defined("BAZ"), 1);
}

TEST_F(Parameters, ParseBoolean) {
  for (const char* word : {"true", "t", "on", "yes", "y", "1"})
    EXPECT_EQ(parse_boolean(word), 1) << word;
  for (const char* word : {"false", "f", "off", "no", "n", "0"})
    EXPECT_EQ(parse_boolean(word), 0) << word;
  // -1 means not a boolean: words must match exactly, in lower case and without blanks around
  // them.
  for (const char* word : {"True", "", "maybe", "yes ", "2"})
    EXPECT_EQ(parse_boolean(word), -1) << word;
}

TEST_F(Parameters, NormalizeBoolean) {
  struct {
    const char* value;
    int default_value;
    const char* stored;
  } cases[] = {{"Yes", 0, "1"},   {"ON", 0, "1"},    {"T", 0, "1"},     {"off", 1, "0"},
               {"maybe", 1, "1"}, {"maybe", 0, "0"}, {nullptr, 1, "1"}, {nullptr, 0, "0"}};
  for (const auto& c : cases) {
    // Clears the previous row's entry, so that a null value really tests a missing parameter.
    delete_parameter("flag");
    if (c.value != nullptr) add_parameter("flag", c.value, 0);
    // Unlike parse_boolean this accepts capitals, and it stores "1" or "0" in place of the word;
    // an unknown word gives way to the default.
    normalize_boolean_parameter("flag", c.default_value);
    EXPECT_STREQ(get_parameter("flag"), c.stored) << (c.value ? c.value : "(absent)");
  }
}

TEST_F(Parameters, TextToInt) {
  EXPECT_EQ(text_to_int("  -42xyz"), -42);
  EXPECT_EQ(text_to_int("+7"), 7);
  EXPECT_EQ(text_to_int("word"), 0);
  EXPECT_EQ(text_to_int("99999999999999"), 2147483647);
  // Written as a difference because 2147483648 does not fit an int, so its negation would not be
  // an int constant.
  EXPECT_EQ(text_to_int("-99999999999999"), -2147483647 - 1);
}

}  // namespace
}  // namespace vorlo
