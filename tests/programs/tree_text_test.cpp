// Printing, the tree text form with constants, and the two readers with
// their errors.
#include <gtest/gtest.h>

#include <ostream>

#include "kernel/checkpoint/erc_section.h"
#include "kernel/population/population.h"
#include "kernel/programs/generate.h"
#include "kernel/programs/walkers.h"
#include "tests/programs/program_fixture.h"

namespace vorlo::testing {
namespace {

// Checks the printed layout of trees, their one-line text form and the two readers of that form.
// Cases go from text through a parse helper or a temporary file into cells, then back to text for
// comparison, while malformed input must end in an exact fatal message. The readers work on the
// shared space 0, which is reset before each read, and on the function sets of the layout, which
// SetUp fills with the ant application. A case that needs constants must free those sets before it
// builds the constant application.
class TreeText : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    build_ant_app(layout(), false);
  }

  // Reads the next tree of a "load" file into a new tree.
  tree load(std::FILE* file) {
    char buffer[load_token_length + 1];
    // Drops the cells of the tree read before, so the new one starts at the beginning of the
    // space.
    reset_space(storage().spaces[0]);
    read_saved_tree(layout(), storage().spaces[0], file, "trees.txt", 0, buffer, load_token_length,
                    true);
    tree t;
    tree_from_space(storage().spaces[0], t);
    trees_.push_back(t);
    return t;
  }

  // Passes no table of constants, so a text with a constant cannot be resolved. Callers wrap it in
  // EXPECT_FATAL, so the cells it reads are not handed on.
  void read_checkpoint_tree(const std::string& text, int length = checkpoint_token_length) {
    std::FILE* file = text_file(text);
    char buffer[load_token_length + 1];
    reset_space(storage().spaces[0]);
    read_tree_text(layout(), storage().spaces[0], nullptr, file, "gp000001.ckp", 0, buffer, length);
  }

  // Runs the loader only for its errors: unlike load, it builds no tree from the space.
  void load_tree(const std::string& text) {
    std::FILE* file = text_file(text);
    char buffer[load_token_length + 1];
    reset_space(storage().spaces[0]);
    read_saved_tree(layout(), storage().spaces[0], file, "trees.txt", 0, buffer, load_token_length,
                    true);
  }
};

// Six nodes that take nine cells, so the cell and node counts of a tree must not be mixed up. The
// leading blank belongs to the text form and is compared too.
const char* const example = " (if food-ahead move (progn2 left move))";

// A function that is a later argument starts a new line under the first argument of its parent,
// while terminals and a first argument stay on the line. Under " (progn3 " that means nine blanks,
// and for two nested progn2 it means 1 + 8 + 8 = 17.
TEST_F(TreeText, PrintedLayout) {
  EXPECT_EQ(printed(parse(example).cells), "\n (if food-ahead move\n     (progn2 left move))\n");
  EXPECT_EQ(printed(parse(" (progn3 (if food-ahead move left) (progn2 move move) right)").cells),
            "\n (progn3 (if food-ahead move left)\n         (progn2 move move) right)\n");
  EXPECT_EQ(printed(parse(" (progn2 (progn2 (progn2 left left) (progn2 move move)) move)").cells),
            "\n (progn2 (progn2 (progn2 left left)\n"
            "                 (progn2 move move)) move)\n");
  EXPECT_EQ(printed(parse(" move").cells), "\n move\n");
}

TEST_F(TreeText, PrintIndividualNamesEachTree) {
  tree t = parse(example);
  individual ind;
  // The individual only borrows t, as an array of one tree, so t must outlive the print.
  ind.trees = &t;
  std::FILE* file = std::tmpfile();
  print_individual(layout(), ind, file);
  EXPECT_EQ(file_text(file), "TREE:\n (if food-ahead move\n     (progn2 left move))\n");
  std::fclose(file);
}

TEST_F(TreeText, TextFormRoundTrip) {
  const tree t = parse(example);
  EXPECT_EQ(text_of(t.cells), example);
  EXPECT_EQ(parse(text_of(t.cells)).cell_count, 9);
  EXPECT_TRUE(same_cells(parse(text_of(t.cells)), t));
  const tree lone = parse(" move");
  EXPECT_EQ(lone.cell_count, 1);
  EXPECT_EQ(text_of(lone.cells), " move");
}

// The reader must stop right behind the last parenthesis, because whatever follows the tree on its
// line and below is left for the next read.
TEST_F(TreeText, ReaderLeavesTheLineEndAfterTheTree) {
  std::FILE* file = text_file(std::string(example) + "\n0 1 x\n");
  char buffer[checkpoint_token_length + 1];
  reset_space(storage().spaces[0]);
  read_tree_text(layout(), storage().spaces[0], nullptr, file, "gp.ckp", 0, buffer,
                 checkpoint_token_length);
  EXPECT_EQ(std::getc(file), '\n');
  std::fclose(file);
  EXPECT_EQ(storage().spaces[0].used, 9);
}

TEST_F(TreeText, TokensEndAtBlanksOrCarryTheirParentheses) {
  // SetUp has already filled the layout with the ant application, so its sets go before the new
  // ones are built.
  free_function_sets(layout());
  build_constant_app(layout());
  // Tabs, line ends and blanks all separate tokens, and "n))" is one token that closes two calls.
  // Writing the tree back reduces every gap to a single blank.
  const tree t = parse("\n  (add\tn (add n\nn))   ");
  EXPECT_EQ(text_of(t.cells), " (add n (add n n))");
}

TEST_F(TreeText, DeepTreesReadBackDespiteTheirClosingParentheses) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += " (not";
  // With its 300 parentheses the food-ahead token is 310 characters long, above the 255 allowed
  // for a name in OverlongTokenIsFatal, so closing parentheses must not count towards a name's
  // length.
  text = " (if" + text + " food-ahead" + std::string(300, ')') + " move left)";
  const tree t = parse(text);
  // 300 nots plus if, food-ahead, move and left.
  EXPECT_EQ(t.node_count, 304);
  EXPECT_EQ(text_of(t.cells), text);
}

TEST_F(TreeText, ConstantsRoundTripThroughTheirSection) {
  free_function_sets(layout());
  build_constant_app(layout());
  reset_space(storage().spaces[0]);
  ASSERT_EQ(generate_full(storage().spaces[0], storage().constants, 3, layout().sets[0], 0), 0);
  tree original;
  tree_from_space(storage().spaces[0], original);
  trees_.push_back(original);
  // Counts the tree's use of its constants before the section is written; the call with -1 at the
  // end takes it back.
  erc_ref_tree(original.cells, 1);

  std::FILE* file = std::tmpfile();
  // The section comes first because writing it yields the index from which the tree text takes the
  // number behind each "k:".
  erc_indexes_by_block index = erc_write_section(storage().constants, file);
  write_tree_text(original.cells, index, file);
  std::fputc('\n', file);
  erc_free_indexes(index);
  const std::string text = file_text(file);
  // The tree is generated, so this makes sure that it holds a constant at all; without one the
  // round trip would prove nothing.
  EXPECT_NE(text.find(" k:"), std::string::npos) << text;

  std::rewind(file);
  // Reading the section leaves the file at the tree text and gives the table that turns the
  // written numbers back into constants.
  erc_blocks_by_index blocks = erc_read_section(storage().constants, file, "section.txt");
  char buffer[checkpoint_token_length + 1];
  reset_space(storage().spaces[0]);
  read_tree_text(layout(), storage().spaces[0], &blocks, file, "section.txt", 0, buffer,
                 checkpoint_token_length);
  std::fclose(file);
  tree copy;
  tree_from_space(storage().spaces[0], copy);
  trees_.push_back(copy);
  // Only the lookup table goes here; the constants of the copy are still read below.
  erc_free_blocks_by_index(blocks);

  EXPECT_EQ(copy.cell_count, original.cell_count);
  EXPECT_EQ(printed(copy.cells), printed(original.cells));
  int constants = 0;
  // Walks both trees terminal by terminal until nth_terminal returns null. Plain terminals have no
  // ephem_gen and are skipped; for a constant, the cell behind the terminal holds the pointer to
  // its block.
  for (int i = 0; nth_terminal(original.cells, i) != nullptr; ++i) {
    const tree_cell* was = nth_terminal(original.cells, i);
    const tree_cell* now = nth_terminal(copy.cells, i);
    if (was->node->ephem_gen == nullptr) continue;
    ++constants;
    EXPECT_NE(now[1].constant, was[1].constant);  // a loaded block
    EXPECT_EQ(now[1].constant->erc_value, was[1].constant->erc_value);
    // erc_ref_tree is not called on the copy, so an equal count has to come from reading the file.
    EXPECT_EQ(now[1].constant->refcount, was[1].constant->refcount);
    EXPECT_EQ(now[1].constant->function, now->node);
  }
  EXPECT_GT(constants, 0);
  erc_ref_tree(original.cells, -1);
}

TEST_F(TreeText, LoadReadsThePrintedFormAndAlternatesBetweenTrees) {
  std::FILE* file = text_file(
      "best of generation 3\nTREE:\n (if food-ahead move\n     (progn2 left move))\n"
      "TREE:\n (progn2 left\n     (progn3 move move right))\n");
  ::testing::internal::CaptureStderr();
  const tree first = load(file);
  const tree second = load(file);
  // The file holds two trees, so the third load has to go back to the first.
  const tree third = load(file);
  const std::string log = ::testing::internal::GetCapturedStderr();
  std::fclose(file);
  EXPECT_EQ(text_of(first.cells), example);
  EXPECT_EQ(text_of(second.cells), " (progn2 left (progn3 move move right))");
  EXPECT_TRUE(same_cells(third, first));
  // Position 0 means that the log opens with these lines, so the text before the first "TREE:"
  // causes no lookup.
  EXPECT_EQ(log.find("Just before get_function_by_name: if.\n"
                     "after get_function_by_name: 1.\n"
                     "Just before get_function_by_name: food-ahead.\n"
                     "after get_function_by_name: 7.\n"),
            0u);
  // The token is logged as read, with its parentheses, yet the name is still found.
  EXPECT_NE(
      log.find("Just before get_function_by_name: move)).\nafter get_function_by_name: 11.\n"),
      std::string::npos);
}

// Because the loader returns to the start at the end of a file, it must notice a file without
// trees instead of searching it for ever.
TEST_F(TreeText, LoadWithoutAnyTreeIsFatal) {
  EXPECT_FATAL(load_tree("no trees here\n"),
               literally("FATAL ERROR: Ran out of file space while reading in saved tree\n"));
}

struct bad_text {
  // Becomes part of the test name, so it must be unique in the table and made of letters and
  // digits.
  const char* label;
  const char* text;
  // Without the "FATAL ERROR: " in front and the line end, which the test adds.
  const char* message;
};

// Shown by what it stands for, in failure messages and case lists.
void PrintTo(const bad_text& c, std::ostream* out) { *out << c.label; }

class BadCheckpointText : public TreeText, public ::testing::WithParamInterface<bad_text> {};

TEST_P(BadCheckpointText, IsFatal) {
  EXPECT_FATAL(read_checkpoint_tree(GetParam().text),
               literally(std::string("FATAL ERROR: ") + GetParam().message + "\n"));
}

// A parenthesis followed by a blank is a token with an empty name, hence the empty quotes in its
// message. A text that stops inside a tree and one that holds only blanks end with the same error.
const bad_text bad_checkpoint_texts[] = {
    {"UnknownName", " (if food-ahead jump left)",
     "unknown function \"jump\" in tree 0 in \"gp000001.ckp\"."},
    {"Misspelt", " (if food-ahed move left)",
     "unknown function \"food-ahed\" in tree 0 in \"gp000001.ckp\"."},
    {"LoneParenthesis", " (if ( food-ahead move left)",
     "unknown function \"\" in tree 0 in \"gp000001.ckp\"."},
    {"EndOfFile", " (if food-ahead move", "unexpected end of file in a tree in \"gp000001.ckp\"."},
    {"Empty", "   \n", "unexpected end of file in a tree in \"gp000001.ckp\"."},
};

INSTANTIATE_TEST_SUITE_P(Readers, BadCheckpointText, ::testing::ValuesIn(bad_checkpoint_texts),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TreeText, OverlongTokenIsFatal) {
  // The message quotes just the first 40 of the 300 characters.
  EXPECT_FATAL(read_checkpoint_tree(" (if " + std::string(300, 'x') + " move left)"),
               literally("FATAL ERROR: name \"" + std::string(40, 'x') +
                         "...\" in \"gp000001.ckp\" is longer than 255 characters.\n"));
}

// Far deeper than a recursive reader or writer could go: a run whose trees
// grow without a depth limit must find every tree again in its checkpoints.
TEST_F(TreeText, TreesOfAnyDepthReadAndWriteBack) {
  constexpr int depth = 300000;
  std::string text = " (if";
  for (int i = 0; i < depth; ++i) text += " (not";
  text += " food-ahead" + std::string(depth, ')') + " move left)";
  std::FILE* file = text_file(text + "\n");
  char buffer[checkpoint_token_length + 1];
  reset_space(storage().spaces[0]);
  // The reader returns the number of nodes: the nots plus if, food-ahead, move and left.
  EXPECT_EQ(read_tree_text(layout(), storage().spaces[0], nullptr, file, "gp000001.ckp", 0, buffer,
                           checkpoint_token_length),
            depth + 4);
  EXPECT_EQ(std::getc(file), '\n');
  std::fclose(file);
  EXPECT_EQ(text_of(storage().spaces[0].cells), text);
}

TEST_F(TreeText, LoadRefusesIllTypedTrees) {
  // Both arguments of progn2 must return type 0, and food-ahead returns 1. The text also shows
  // that a tree may start without "TREE:".
  EXPECT_FATAL(load_tree("(progn2 food-ahead move)"),
               literally("FATAL ERROR: \"food-ahead\" in \"trees.txt\" returns type 1 where type 0 "
                         "is required.\n"));
  // The type rule holds for the root as well: the arguments of this tree fit, but its own type
  // does not.
  EXPECT_FATAL(load_tree("TREE: (and food-ahead food-left)"),
               literally("FATAL ERROR: \"and\" in \"trees.txt\" returns type 1 where type 0 is "
                         "required.\n"));
  EXPECT_FATAL(load_tree("(if food-ahead move jump)"),
               literally("FATAL ERROR: unknown function \"jump\" in tree 0 in \"trees.txt\".\n"));
}

TEST_F(TreeText, LoadRefusesConstants) {
  free_function_sets(layout());
  build_constant_app(layout());
  // The loader has no section to look constants up in, so it refuses k by its kind, whatever
  // number follows.
  EXPECT_FATAL(load_tree("(add n k:0)"),
               literally("FATAL ERROR: \"k\" in \"trees.txt\" is an ephemeral random constant, "
                         "which a file of saved trees cannot hold.\n"));
}

TEST_F(TreeText, CheckpointConstantOutsideItsSectionIsFatal) {
  free_function_sets(layout());
  build_constant_app(layout());
  // The checkpoint reader does accept constants, but here it gets no table, so number 0 cannot be
  // found.
  EXPECT_FATAL(read_checkpoint_tree(" (add n k:0)"),
               literally("FATAL ERROR: constant \"k\" in \"gp000001.ckp\" is not in the file's "
                         "constant section.\n"));
}

}  // namespace
}  // namespace vorlo::testing
