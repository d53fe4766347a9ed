// Building function sets: sizes, typed arrays, progress lines, removals,
// name repair, every validation message, eval arities, tree limits and the
// lookup by name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/base/memory.h"
#include "tests/programs/program_fixture.h"

namespace vorlo::testing {
namespace {

// Builds function sets from small entry tables and checks the resulting layout, the text printed
// on the way or the fatal message that ends the build. Entry tables start from plain(), which
// gives a well-formed entry, and with() or declaring() then change the fields under test.
// Parameters are read while a set is built, so a test adds them before it builds, and a test that
// builds repeatedly into the fixture's layout frees the sets between passes. The last tests go
// through application hooks and build_layout() instead of handing a table straight to the builder.
std::vector<std::string> names(const function_def* entries, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(entries[i].name);
  return out;
}

using FunctionSets = ProgramTest;

// The progress line lists entries in the application's table order, while the finished array puts
// functions before terminals and keeps table order within each group. That is why food-ahead is
// printed second but stored seventh.
TEST_F(FunctionSets, AntSetBuildsWithItsProgressLines) {
  // Progress lines are wanted here, so quiet mode is switched off before the capture starts; the
  // other tests that capture output do the same.
  set_quiet_mode(0);
  ::testing::internal::CaptureStdout();
  build_ant_app(layout(), false);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "updating function set(s):\n"
            "    set 0: removed.\n"
            "building function set(s):\n"
            "    set 0: if food-ahead food-behind food-left food-right and or not progn2 progn3 "
            "move right left\n"
            "    tree 0 uses function set 0.\n"
            "    function set complete.\n");
  const function_set& s = layout().sets[0];
  // Functions and terminals together make up the size: 6 + 7 = 13.
  EXPECT_EQ(s.size, 13);
  EXPECT_EQ(s.function_count, 6);
  EXPECT_EQ(s.terminal_count, 7);
  EXPECT_EQ(s.argument_count, 0);
  EXPECT_EQ(names(s.entries, 13),
            (std::vector<std::string>{"if", "and", "or", "not", "progn2", "progn3", "food-ahead",
                                      "food-behind", "food-left", "food-right", "move", "right",
                                      "left"}));
  // Each typed array holds the entries that return that type, again functions first, so the
  // terminals of a type begin at typed_function_count[type]. Type 0 has 3 + 3 entries and type 1
  // has 3 + 4, which accounts for all 13.
  EXPECT_EQ(s.typed_function_count[0], 3);
  EXPECT_EQ(s.typed_terminal_count[0], 3);
  EXPECT_EQ(names(s.typed_entries[0], 6),
            (std::vector<std::string>{"if", "progn2", "progn3", "move", "right", "left"}));
  EXPECT_EQ(s.typed_function_count[1], 3);
  EXPECT_EQ(s.typed_terminal_count[1], 4);
  EXPECT_EQ(names(s.typed_entries[1], 7),
            (std::vector<std::string>{"and", "or", "not", "food-ahead", "food-behind", "food-left",
                                      "food-right"}));
  // index keeps the application's order.
  EXPECT_EQ(s.entries[0].index, 0);
  // "and" moved up to position 1 in the array but was sixth in the table, after "if" and the four
  // food sensors, so its index is 5.
  EXPECT_EQ(s.entries[1].index, 5);
  EXPECT_EQ(s.entries[12].index, 12);
  EXPECT_EQ(layout().tree_count, 1);
  EXPECT_STREQ(layout().trees[0].name, "TREE");
  // With no limit parameters given, -1 stands for no limit.
  EXPECT_EQ(layout().trees[0].max_nodes, -1);
  EXPECT_EQ(layout().trees[0].max_depth, -1);
}

// The extra entry returns type 0 and comes after progn3 among the functions, so it lands at typed
// position 3, just before the type 0 terminals. The terminal count stays at 7 and the size grows
// to 14.
TEST_F(FunctionSets, Progn4AddsAFourthActionFunction) {
  build_ant_app(layout(), true);
  const function_set& s = layout().sets[0];
  EXPECT_EQ(s.size, 14);
  EXPECT_EQ(s.function_count, 7);
  EXPECT_EQ(s.terminal_count, 7);
  EXPECT_EQ(s.typed_function_count[0], 4);
  EXPECT_STREQ(s.typed_entries[0][3].name, "progn4");
}

// Boolean words say what they mean; other values are integers, kept when
// positive.
TEST_F(FunctionSets, UseParameterRemovesEntriesSwitchedOff) {
  // "-1" is a valid integer but not positive, so it removes the entry just as "0" does. The null
  // value stands for a parameter that is absent, and then the entry is kept.
  struct {
    const char* value;
    bool kept;
  } const cases[] = {{"0", false},    {"-1", false}, {"false", false}, {"off", false},
                     {"none", false}, {"1", true},   {"7", true},      {"true", true},
                     {"yes", true},   {"on", true},  {nullptr, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "absent" : c.value);
    if (c.value != nullptr) add_parameter("app.use_move", c.value, copy_name | copy_value);
    build_ant_app(layout(), false);
    EXPECT_EQ(layout().sets[0].size, c.kept ? 13 : 12);
    // Both the sets and the parameter have to go before the next pass: the build needs an empty
    // layout, and the last case checks what happens when no parameter exists at all.
    free_function_sets(layout());
    delete_parameter("app.use_move");
  }
}

// The parameters are added as food-left, move, food-right, yet the removal line names food-left,
// food-right, move: removals are reported in table order, not in the order the parameters were
// set.
TEST_F(FunctionSets, SeveralRemovalsKeepTheOrderOfTheRest) {
  add_parameter("app.use_food-left", "0", copy_name | copy_value);
  add_parameter("app.use_move", "no", copy_name | copy_value);
  add_parameter("app.use_food-right", "0", copy_name | copy_value);
  set_quiet_mode(0);
  ::testing::internal::CaptureStdout();
  build_ant_app(layout(), false);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("    set 0: food-left food-right move removed.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    set 0: if food-ahead food-behind and or not progn2 progn3 right left\n"),
            std::string::npos)
      << out;
  const function_set& s = layout().sets[0];
  EXPECT_EQ(names(s.typed_entries[1], 5),
            (std::vector<std::string>{"and", "or", "not", "food-ahead", "food-behind"}));
  // Indexes are assigned after the removals and leave no gaps. "left" had index 12 in the full
  // table, and three earlier entries are gone, so it now has 9.
  EXPECT_EQ(s.entries[s.size - 1].index, 9);  // "left", tenth after removals
}

// These callbacks fill the code, ephem_gen and ephem_str fields of entries. The checks depend on
// whether a field is null, not on what the callbacks return.
gp_value dummy(eval_context&, int, const call_argument*) { return 0; }
void dummy_gen(gp_value*) {}
const char* dummy_str(gp_value) { return "c"; }

// Gives an entry with code, no ephemeral callbacks, an evaltree of -1 and arguments of type 0. The
// form is not listed, so it keeps its default. The name is held as a pointer, so the string must
// outlive the entry.
function_def plain(const char* name, int kind, int arity, int type = 0) {
  return {dummy, nullptr, nullptr, arity, name, kind, -1, 0, type, {0, 0, 0, 0}};
}

// Only function names are repaired. "a b" has one illegal character and "f(x)" has two, which
// makes three warnings, while the terminal "t u" keeps its space.
TEST_F(FunctionSets, FunctionNamesAreRepairedWithOneWarningPerCharacter) {
  const function_def table[] = {plain("a b", eager_function, 1), plain("f(x)", eager_function, 1),
                                plain("t u", normal_terminal, 0)};
  set_quiet_mode(0);
  ::testing::internal::CaptureStdout();
  build_single_set(layout(), table, 3, 0, "T");
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string warning = "WARNING: illegal character(s) in function name changed to '_'.\n";
  int warnings = 0;
  // Searching again from one past the last match counts every occurrence of the warning, including
  // identical lines that follow each other.
  for (auto at = out.find(warning); at != std::string::npos; at = out.find(warning, at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 3);
  EXPECT_EQ(names(layout().sets[0].entries, 3), (std::vector<std::string>{"a_b", "f_x_", "t u"}));
}

// The label also becomes part of the generated test name, so it must be unique and made of letters
// and digits. The message leaves out the "ERROR: " prefix and the line end, which the test adds.
struct bad_entry {
  const char* label;
  function_def entry;
  const char* message;
};

// Shown by what it stands for, in failure messages and case lists.
void PrintTo(const bad_entry& c, std::ostream* out) { *out << c.label; }

// Overwrites all four fields, evaltree included: a call that leaves out the last argument sets
// evaltree to -1 whatever the entry held before. The entry is taken by value, so the caller's copy
// is unchanged.
function_def with(function_def f, primitive_code code, ephemeral_generator gen, ephemeral_text str,
                  int evaltree = -1) {
  f.code = code;
  f.ephem_gen = gen;
  f.ephem_str = str;
  f.evaltree = evaltree;
  return f;
}

// Attaches a form to an otherwise ordinary entry, so that a mismatch between the form and the
// entry's kind or arity is the only problem left to report.
function_def declaring(function_def f, primitive_form form) {
  f.form = form;
  return f;
}

// Runs on the same fixture as the tests above, once for each row of bad_entries.
class EntryValidation : public ProgramTest, public ::testing::WithParamInterface<bad_entry> {};

// An entry error does not end the build where it is found: it is reported first, and the fatal
// line follows once the entries have been processed. The pattern allows other output between the
// two.
TEST_P(EntryValidation, CountedErrorThenFatal) {
  const bad_entry& c = GetParam();
  // "z" is a valid terminal, so the reported error can only come from the entry under test.
  const function_def table[] = {c.entry, plain("z", normal_terminal, 0)};
  EXPECT_FATAL(build_single_set(layout(), table, 2, 0, "T"),
               literally(std::string("ERROR: ") + c.message + "\n") + "(.|\n)*" +
                   literally("FATAL ERROR: error(s) occurred while processing function set(s).\n"));
}

// One character over the limit of 200. It must be defined before bad_entries, which keeps a
// pointer to its characters: objects in one source file are initialised in order of definition.
const std::string long_name(201, 'x');

// Messages are compared character for character, so a change of wording in the builder has to be
// repeated here. Eval entries use arity -1 because an arity given by the application draws a
// warning, and evaltree 0 because that tree exists. Argument positions in messages count from 0:
// the types {0, 3, 0, 0} are reported as argument 1 of type 3.
const bad_entry bad_entries[] = {
    {"EphemeralOnFunction", with(plain("f", eager_function, 1), dummy, dummy_gen, nullptr),
     "function has non-NULL ephem_gen and/or ephem_str field(s)."},
    {"NoCode", with(plain("f", lazy_function, 1), nullptr, nullptr, nullptr),
     "ordinary function has NULL code field."},
    {"ZeroArity", plain("f", eager_function, 0), "ordinary function has arity of 0."},
    {"EvalWithCode", with(plain("e", eager_eval, -1), dummy, nullptr, nullptr, 0),
     "eval function function has non-NULL code field."},
    {"EvalWithEphemeral", with(plain("e", lazy_eval, -1), nullptr, nullptr, dummy_str, 0),
     "function has non-NULL ephem_gen and/or ephem_str field(s)."},
    {"TerminalWithArity", plain("t", normal_terminal, 1), "terminal has nonzero arity."},
    {"TerminalNoCode", with(plain("t", normal_terminal, 0), nullptr, nullptr, nullptr),
     "normal terminal has NULL code field."},
    {"TerminalWithEphemeral", with(plain("t", normal_terminal, 0), dummy, dummy_gen, dummy_str),
     "normal terminal has non-NULL ephem_gen and/or ephem_str field(s)."},
    {"ConstantWithCode", with(plain("k", erc_terminal, 0), dummy, dummy_gen, dummy_str),
     "ERC terminal has non-NULL code field."},
    {"ConstantWithoutText", with(plain("k", erc_terminal, 0), nullptr, dummy_gen, nullptr),
     "ERC terminal has NULL ephem_hen and/or ephem_str field(s)."},
    {"ArgumentWithCode", with(plain("a", argument_terminal, 0), dummy, nullptr, nullptr, 0),
     "argument terminal has non-NULL code field."},
    {"ArgumentWithEphemeral",
     with(plain("a", argument_terminal, 0), nullptr, dummy_gen, nullptr, 0),
     "argument terminal has non-NULL ephem_hen and/or ephem_str field(s)."},
    {"ArgumentNegative", with(plain("a", argument_terminal, 0), nullptr, nullptr, nullptr, -1),
     "argument terminal should have nonnegative evaltree field."},
    {"UnknownKind", plain("u", 9, 0), "unknown function type 9."},
    {"ArityAboveFour", plain("f", eager_function, 5),
     "function \"f\" has arity 5; at most 4 arguments are supported."},
    {"BadReturnType", plain("f", eager_function, 1, 2),
     "function \"f\" has return type 2; types are 0 and 1."},
    {"BadArgumentType",
     {dummy, nullptr, nullptr, 2, "f", eager_function, -1, 0, 0, {0, 3, 0, 0}},
     "function \"f\" has argument 1 of type 3; types are 0 and 1."},
    {"NameTooLong", plain(long_name.c_str(), normal_terminal, 0),
     "function name \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is longer than 200 "
     "characters."},
    {"ConditionalNotLazy", declaring(plain("f", eager_function, 3), conditional(0)),
     "function \"f\" declares form 1, which its kind and arity do not have."},
    {"ConditionalOfTwo", declaring(plain("f", lazy_function, 2), conditional(0)),
     "function \"f\" declares form 1, which its kind and arity do not have."},
    {"SensorConditionalWithoutSensor",
     declaring(plain("f", lazy_function, 2), conditional_on(nullptr, 0)),
     "function \"f\" declares form 2, which its kind and arity do not have."},
    {"SequenceNotEager", declaring(plain("f", lazy_function, 2), sequence(0)),
     "function \"f\" declares form 3, which its kind and arity do not have."},
    {"TerminalWithForm", declaring(plain("t", normal_terminal, 0), sequence(0)),
     "function \"t\" declares form 3, which its kind and arity do not have."},
    {"LogicNotEager", declaring(plain("f", lazy_function, 2), disjunction()),
     "function \"f\" declares form 5, which its kind and arity do not have."},
    {"ActionNotTerminal", declaring(plain("f", eager_function, 1), action(0)),
     "function \"f\" declares form 7, which its kind and arity do not have."},
    {"UnknownForm", declaring(plain("f", eager_function, 1), primitive_form{7, nullptr, 0}),
     "function \"f\" declares form 7, which its kind and arity do not have."},
};

// Names each case after its label instead of a running number, so a failing row can be found in
// the table directly.
INSTANTIATE_TEST_SUITE_P(Messages, EntryValidation, ::testing::ValuesIn(bad_entries),
                         [](const auto& info) { return std::string(info.param.label); });

// Validation goes on after the first problem in an entry. This one has arity 1, a code pointer, no
// ephemeral callbacks and an evaltree of 4, which gives three errors and then a warning, in
// exactly that order with nothing between them.
TEST_F(FunctionSets, OneEntryReportsEveryProblemInTableOrder) {
  function_def f = with(plain("k", erc_terminal, 1), dummy, nullptr, nullptr, 4);
  const function_def table[] = {f};
  EXPECT_FATAL(build_single_set(layout(), table, 1, 0, "T"),
               literally("ERROR: terminal has nonzero arity.\n"
                         "ERROR: ERC terminal has non-NULL code field.\n"
                         "ERROR: ERC terminal has NULL ephem_hen and/or ephem_str field(s).\n"
                         "WARNING: ERC terminal has evaltree field of 4; this will be ignored.\n"));
}

// An evaltree on an ordinary function or a normal terminal is ignored, so it does not matter that
// trees 3 and 2 do not exist. The same field on an eval function would be fatal.
TEST_F(FunctionSets, WarningsAloneDoNotStopTheBuild) {
  function_def f = with(plain("f", eager_function, 1), dummy, nullptr, nullptr, 3);
  function_def t = with(plain("t", normal_terminal, 0), dummy, nullptr, nullptr, 2);
  const function_def table[] = {f, t};
  set_quiet_mode(0);
  ::testing::internal::CaptureStdout();
  build_single_set(layout(), table, 2, 0, "T");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WARNING: ordinary function has evaltree field of 3; this will be ignored.\n"),
            std::string::npos);
  EXPECT_NE(out.find("WARNING: normal terminal has evaltree field of 2; this will be ignored.\n"),
            std::string::npos);
  EXPECT_EQ(layout().sets[0].size, 2);
}

// An eval function's arity is the number of argument terminals in the set it calls: 1 for call1
// and 2 for lcall2. The set behind call3 has none, so call3 becomes an argless_eval and is counted
// as a terminal, giving 3 functions and 4 terminals.
TEST_F(FunctionSets, EvalFunctionsTakeTheArityOfTheCalledSet) {
  build_calling_app(layout());
  const function_set& main_set = layout().sets[0];
  EXPECT_EQ(main_set.function_count, 3);  // add, call1, lcall2
  EXPECT_EQ(main_set.terminal_count, 4);  // call3 became argless
  // Returns a pointer into the array that was passed, which lets the test below work out an
  // entry's position by subtraction. A name that is not there gives null.
  auto find = [](const function_def* entries, int count, const char* name) {
    for (int i = 0; i < count; ++i)
      if (std::string(entries[i].name) == name) return &entries[i];
    return static_cast<const function_def*>(nullptr);
  };
  EXPECT_EQ(find(main_set.entries, 7, "call1")->arity, 1);
  EXPECT_EQ(find(main_set.entries, 7, "lcall2")->arity, 2);
  const function_def* argless = find(main_set.entries, 7, "call3");
  EXPECT_EQ(argless->arity, 0);
  EXPECT_EQ(argless->kind, argless_eval);
  EXPECT_EQ(main_set.typed_function_count[0], 3);
  // The typed array must show the changed kind as well, not the kind the application wrote.
  const function_def* typed = find(main_set.typed_entries[0], 7, "call3");
  EXPECT_EQ(typed->kind, argless_eval);
  // The first three positions of type 0 belong to its functions, so a position of 3 or more lies
  // among its terminals.
  EXPECT_GE(typed - main_set.typed_entries[0], 3);  // among the terminals
  EXPECT_EQ(layout().sets[1].argument_count, 1);
  EXPECT_EQ(layout().sets[2].argument_count, 2);
}

// The entry refers to tree 0, the very tree being built, whose set has no argument terminals. Its
// arity therefore becomes 0 whatever was given, and both "e" and "z" count as terminals. An arity
// of 6 would be an error on an ordinary function, but here it only draws the warning.
TEST_F(FunctionSets, EvalArityFieldIsIgnoredWithAWarning) {
  // Also an arity field beyond the supported arguments: it is ignored too.
  for (const int given : {2, 6}) {
    function_def e = with(plain("e", eager_eval, given), nullptr, nullptr, nullptr, 0);
    const function_def table[] = {e, plain("z", normal_terminal, 0)};
    set_quiet_mode(0);
    ::testing::internal::CaptureStdout();
    build_single_set(layout(), table, 2, 0, "T");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: eval function has arity field of " + std::to_string(given) +
                       "; this will be ignored.\n"),
              std::string::npos);
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_EQ(layout().sets[0].terminal_count, 2);
    EXPECT_EQ(layout().sets[0].entries[0].kind, argless_eval);
    // The second pass builds into the same layout, so the sets of the first must be released.
    free_function_sets(layout());
  }
}

// Unlike entry errors, these problems are not collected: the expected text is the fatal line
// itself, with no "ERROR" line before it.
TEST_F(FunctionSets, BadTreesAndEvalTargetsAreFatalAtOnce) {
  const function_def table[] = {plain("z", normal_terminal, 0)};
  // Return types are 0 and 1, so 2 is the first value that is refused.
  EXPECT_FATAL(build_single_set(layout(), table, 1, 2, "T"),
               literally("FATAL ERROR: tree 0 uses an invalid return type: 2.\n"));
  std::vector<function_def> copy(table, table + 1);
  function_set set{};
  set.entries = copy.data();
  set.size = 1;
  // Asks for set 1 when only set 0 is passed. The set points into the vector above, which has to
  // stay alive during the call.
  const tree_request request{1, 0, "T"};
  EXPECT_FATAL(build_function_sets(layout(), &set, 1, &request, 1),
               literally("FATAL ERROR: tree 0 uses a nonexistent function set.\n"));
  // Only one tree is requested, so tree 0 is the only valid target and evaltree 1 is the first one
  // past the end.
  const function_def eval[] = {with(plain("e", eager_eval, -1), nullptr, nullptr, nullptr, 1)};
  EXPECT_FATAL(build_single_set(layout(), eval, 1, 0, "T"),
               literally("FATAL ERROR: eval function refers to nonexistent tree (1).\n"));
}

// A global limit of 5 holds against the tree's own 8, and a global 0 does too, so zero is a real
// limit. A negative global value counts as none and lets the tree's own 8 apply. With neither
// parameter the depth is -1.
TEST_F(FunctionSets, TreeLimitsFromParameters) {
  struct {
    const char* global;
    const char* own;
    int expected_depth;
  } const cases[] = {{"5", "8", 5}, {"5", nullptr, 5}, {"-1", "8", 8},
                     {"0", "8", 0}, {nullptr, "3", 3}, {nullptr, nullptr, -1}};
  // One build serves all cases, because read_tree_limits() can be run again on a finished layout.
  build_ant_app(layout(), false);
  for (const auto& c : cases) {
    // Both parameters are cleared first, since a null in a case means absent and a value left from
    // the case before would still be found.
    delete_parameter("max_depth");
    delete_parameter("tree[0].max_depth");
    if (c.global != nullptr) add_parameter("max_depth", c.global, copy_name | copy_value);
    if (c.own != nullptr) add_parameter("tree[0].max_depth", c.own, copy_name | copy_value);
    read_tree_limits(layout());
    EXPECT_EQ(layout().trees[0].max_depth, c.expected_depth)
        << (c.global ? c.global : "-") << " " << (c.own ? c.own : "-");
  }
  // No case above set max_nodes, so the limit for the whole individual is still unset.
  EXPECT_EQ(layout().individual_max_nodes, -1);
  add_parameter("max_nodes", "40", copy_name | copy_value);
  add_parameter("tree[0].max_nodes", "12", copy_name | copy_value);
  read_tree_limits(layout());
  // The node limit of the individual and that of the tree are stored separately: the global 40
  // does not replace the tree's smaller 12.
  EXPECT_EQ(layout().individual_max_nodes, 40);
  EXPECT_EQ(layout().trees[0].max_nodes, 12);
}

// Only the part before the first colon or parenthesis is looked up as a name; the number after the
// colon selects a constant from the table. "k:1))" gives the name "k" and index 1, hence block b.
TEST_F(FunctionSets, LookupCutsTheTokenAtTheFirstColonOrParenthesis) {
  build_constant_app(layout());
  erc_block a{}, b{};
  erc_block* by_index[] = {&a, &b};
  const erc_blocks_by_index table{by_index, 2};
  // The tokens are writable arrays rather than literals, because the lookup may cut them in place.
  char token[] = "k:1))";
  erc_block* constant = nullptr;
  const function_def* f = get_function_by_name(layout(), 0, token, &constant, &table);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "k");
  EXPECT_EQ(constant, &b);
  // The lookup also ties the chosen block to the function it was found under.
  EXPECT_EQ(b.function, f);
  // The table holds indexes 0 and 1. An index of 2 still finds the function, but the constant is
  // set to null, replacing the block left there by the previous call.
  char out_of_range[] = "k:2";
  EXPECT_NE(get_function_by_name(layout(), 0, out_of_range, &constant, &table), nullptr);
  EXPECT_EQ(constant, nullptr);
  char closed[] = "n))";
  // Callers that expect no constant may pass null for both the result and the table.
  EXPECT_STREQ(get_function_by_name(layout(), 0, closed, nullptr, nullptr)->name, "n");
  // "move" belongs to the ant's table, not to this application, so the lookup returns null.
  char unknown[] = "move";
  EXPECT_EQ(get_function_by_name(layout(), 0, unknown, nullptr, nullptr), nullptr);
}

// An application's hook as applications write it: the ant's table built
// through the call that names no layout.
int build_ant_through_hook() {
  // The set is given a copy of the shared ant table, so the build works on entries of its own.
  std::vector<function_def> copy(ant_table, ant_table + ant_table_size);
  function_set set{};
  set.entries = copy.data();
  set.size = ant_table_size;
  const tree_request request{0, 0, "TREE"};
  return build_function_sets(&set, 1, &request, 1);
}
// Reports success without building anything, which is a different failure from the nonzero result
// of the next hook.
int build_nothing() { return 0; }
int fail_to_build() { return 1; }
void no_evaluation(eval_context&) {}

// The evaluation hook does nothing, since the tests that use this build layouts and evaluate no
// individuals.
application_hooks building_with(int (*build)()) {
  application_hooks hooks;
  hooks.build_function_sets = build;
  hooks.evaluate_individual = no_evaluation;
  return hooks;
}

// The hook names no layout, so build_layout() has to supply the current one while the hook runs.
// The trees must end up in the local layout, with the fixture's own left untouched.
TEST_F(FunctionSets, TheHookBuildsIntoTheLayoutBeingBuiltAndNowhereElse) {
  use_application(building_with(build_ant_through_hook));
  program_layout own;
  build_layout(own);
  EXPECT_EQ(own.tree_count, 1);
  EXPECT_STREQ(own.trees[0].name, "TREE");
  EXPECT_EQ(own.sets[0].size, ant_table_size);
  EXPECT_EQ(run_.layout.sets, nullptr);
  free_function_sets(own);
  // Once build_layout() has returned there is no current layout, so the same hook called directly
  // is fatal.
  EXPECT_FATAL(build_ant_through_hook(),
               literally("FATAL ERROR: build_function_sets() called outside "
                         "app_build_function_sets().\n"));
}

// A nonzero result and a zero result with no trees are told apart by their messages, so an
// application that forgets to build is not taken for a successful one.
TEST_F(FunctionSets, AHookThatFailsOrBuildsNothingIsFatal) {
  const struct {
    int (*build)();
    const char* message;
  } cases[] = {
      {fail_to_build, "FATAL ERROR: app_build_function_sets() failure.\n"},
      {build_nothing, "FATAL ERROR: app_build_function_sets() built no trees.\n"},
  };
  for (const auto& c : cases) {
    use_application(building_with(c.build));
    program_layout own;
    EXPECT_FATAL(build_layout(own), literally(c.message));
  }
}

// The calling application has several sets, typed arrays and adjusted eval entries, so a block
// forgotten by free_function_sets() would show as a difference in memory in use. The pointers must
// also be null afterwards.
TEST_F(FunctionSets, FreeingReleasesEverything) {
  set_detail_level(1);  // held progress text would count as memory in use
  const auto before = memory_statistics();
  build_calling_app(layout());
  free_function_sets(layout());
  const auto after = memory_statistics();
  // The detail level is raised again only after the second reading, so both readings are taken
  // under the same setting.
  set_detail_level(50);
  EXPECT_EQ(after.in_use, before.in_use);
  EXPECT_EQ(layout().sets, nullptr);
  EXPECT_EQ(layout().trees, nullptr);
}

}  // namespace
}  // namespace vorlo::testing
