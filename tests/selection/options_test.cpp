// Splitting option texts, and finding a selection method by the head of its
// method text.
#include <vector>

#include "kernel/selection/methods.h"
#include "tests/selection/selection_fixture.h"

namespace vorlo::testing {
namespace {

// Covers the text handling in front of the selection methods, from cutting an option string into
// tokens to looking up a method and ending the selector it made. A table of split cases gives the
// expected count and tokens, where -1 stands for an unmatched closing parenthesis. The lookup
// tests walk the method table up to its null name. Token arrays go back through free_options with
// the count that split_options returned.
struct split_case {
  const char* text;
  int count;
  std::vector<std::string> tokens;
};

class SplitOptions : public SelectionTest {};

// Outside a group, "=", "," and a newline separate tokens, and a closing parenthesis ends one too.
// Blanks are dropped rather than treated as separators, so "tree 1" becomes "tree1". One outer
// pair of parentheses is removed and inner ones stay, which lets a token be split again later:
// "tournament,size=7" gives three tokens.
TEST_F(SplitOptions, CutsAtSeparatorsOutsideGroupsAndDropsEmptyPieces) {
  const split_case cases[] = {
      {"", 0, {}},
      {"   ", 0, {}},
      {"select=fitness", 2, {"select", "fitness"}},
      {" select = (tournament, size=7), keep_trying = on",
       4,
       {"select", "tournament,size=7", "keep_trying", "on"}},
      {"tree=(1, 2.5)", 2, {"tree", "1,2.5"}},
      {"((a))", 1, {"(a)"}},
      {"x=(a,(b,c))", 2, {"x", "a,(b,c)"}},
      {"tree 1 = x", 2, {"tree1", "x"}},
      {"a\nb,,c", 3, {"a", "b", "c"}},
      {"(a)b", 2, {"a", "b"}},
      {"select=(tournament,\n size=7)", 2, {"select", "tournament,size=7"}},
      {"tournament,size=7", 3, {"tournament", "size", "7"}},
      // A group that is never closed runs to the end of the text.
      {"a=(b,c", 2, {"a", "b,c"}},
      {"a=(b,(c)", 2, {"a", "b,(c)"}},
      {"a)", -1, {}},
      {"(a))(", -1, {}},
  };
  for (const split_case& c : cases) {
    // Starts from a non-null value that must not be dereferenced, so the null check below passes
    // only if split_options itself clears the pointer when there are no tokens or the text is bad.
    char** tokens = reinterpret_cast<char**>(1);
    const int count = split_options(c.text, &tokens);
    ASSERT_EQ(count, c.count) << '"' << c.text << '"';
    if (count <= 0) {
      EXPECT_EQ(tokens, nullptr) << '"' << c.text << '"';
      continue;
    }
    std::vector<std::string> got(tokens, tokens + count);
    EXPECT_EQ(got, c.tokens) << '"' << c.text << '"';
    free_options(count, &tokens);
    EXPECT_EQ(tokens, nullptr);
  }
}

TEST_F(SplitOptions, NullTextHasNoTokens) {
  char** tokens = nullptr;
  EXPECT_EQ(split_options(nullptr, &tokens), 0);
  free_options(0, &tokens);
}

class FindSelectionMethod : public SelectionTest {};

TEST_F(FindSelectionMethod, TableListsTheNineMethodsInOrder) {
  const char* names[] = {
      "fitness", "fitness_overselect", "tournament", "inverse_fitness", "best", "worst",
      "random",  "boltzman",           "sigma"};
  int i = 0;
  for (; selection_methods[i].name != nullptr; ++i) {
    // Stops the test before names is read past its ninth entry if the table has grown.
    ASSERT_LT(i, 9);
    EXPECT_STREQ(selection_methods[i].name, names[i]);
    EXPECT_EQ(find_selection_method(names[i]), selection_methods[i].method);
  }
  EXPECT_EQ(i, 9);
  EXPECT_EQ(selection_methods[9].method, nullptr);
}

// The head runs up to the first comma or newline, and its white space is removed before the
// comparison.
TEST_F(FindSelectionMethod, ComparesTheHeadWithoutWhiteSpace) {
  EXPECT_EQ(find_selection_method(" tournament , size = 7"), tournament_selection);
  EXPECT_EQ(find_selection_method("tourna ment"), tournament_selection);
  EXPECT_EQ(find_selection_method("sigma\nwhatever"), sigma_selection);
  EXPECT_EQ(find_selection_method("fitness_overselect,cutoff=0.5"), fitness_overselect_selection);
  EXPECT_TRUE(is_selection_method("best,"));

  // Case matters, as does the full length of the name. A parenthesis does not end the head, and a
  // leading comma leaves an empty head instead of being skipped.
  for (const char* text : {"Fitness", "tournament(size=7)", "", ",fitness", "fitnes", "fitness_",
                           "boltzmann", "(tournament,size=7)"}) {
    EXPECT_EQ(find_selection_method(text), nullptr) << text;
    EXPECT_FALSE(is_selection_method(text)) << text;
  }
  EXPECT_EQ(find_selection_method(nullptr), nullptr);
}

TEST_F(FindSelectionMethod, SelectorsEndThroughTheirOwnMethod) {
  hand_population p({0.5, 0.25});
  // An unknown method yields null without ending the run, and end_selector accepts that null.
  EXPECT_EQ(create_selector("no_such_method", &p.pop, run_.selection), nullptr);
  end_selector(nullptr);

  for (int i = 0; selection_methods[i].name != nullptr; ++i) {
    selector* sel = make(selection_methods[i].name, p);
    EXPECT_EQ(sel->source, &p.pop);
    EXPECT_EQ(sel->method, selection_methods[i].method);
    const int k = pick(sel);
    EXPECT_TRUE(k == 0 || k == 1) << selection_methods[i].name;
    // The end request sent straight to the method already frees the selector, so end_selector must
    // not follow. TearDown's memory check shows whether each method released what it took.
    EXPECT_EQ(sel->method(selector_end, sel, nullptr, nullptr, nullptr), nullptr);
  }
}

// Both calls also pass a null selector, so a method must check the request before it touches that
// argument.
TEST_F(FindSelectionMethod, OtherRequestsDoNothing) {
  hand_population p({0.5});
  EXPECT_EQ(
      fitness_selection(static_cast<selector_request>(2), nullptr, &p.pop, "fitness", nullptr),
      nullptr);
  EXPECT_EQ(tournament_selection(static_cast<selector_request>(0), nullptr, &p.pop, "tournament",
                                 nullptr),
            nullptr);
}

}  // namespace
}  // namespace vorlo::testing
