// The reproduction operator: its options and the copies it makes.
#include "kernel/breeding/reproduction.h"

#include <string>

#include "kernel/programs/tree.h"
#include "tests/breeding/breeding_fixture.h"

namespace vorlo::breeding_test {
namespace {

// One tree is enough here, since reproduction copies whole individuals and has no tree options.
class reproduction_test : public breeding_fixture {
 protected:
  void SetUp() override {
    breeding_fixture::SetUp();
    use_trees({0});
  }
};

struct option_case {
  const char* options;
  const char* messages;
  int errors;
};

TEST_F(reproduction_test, OptionMessages) {
  // A parenthesis left open at the end is accepted. A stray closing one makes the whole text
  // malformed, so no selection method is found either and the count is 2.
  const option_case cases[] = {
      {"select=(tournament, size=7)", "", 0},
      {"select=(tournament, size=3", "", 0},
      {"select=random, keep_trying=on",
       "ERROR: reproduction: unknown option \"keep_trying\".\n"
       "ERROR: reproduction: unknown option \"on\".\n",
       2},
      {"", "ERROR: reproduction: no selection method specified.\n", 1},
      {"select=champion", "ERROR: reproduction: \"champion\" is not a known selection method.\n",
       1},
      {"select=best, select", "ERROR: reproduction: unknown option \"select\".\n", 1},
      {"select=best)",
       "ERROR: reproduction: malformed option text \"select=best)\".\n"
       "ERROR: reproduction: no selection method specified.\n",
       2},
  };
  for (const option_case& c : cases) {
    breed_phase phase;
    int errors = 0;
    std::string output = captured_output(
        [&] { errors = parse_reproduction(c.options, layout, &phase, "breed[1].operator"); });
    EXPECT_EQ(output, c.messages) << c.options;
    EXPECT_EQ(errors, c.errors) << c.options;
    // The context exists even after errors and has to be freed in each case.
    phase.free_context(phase.context);
  }
}

TEST_F(reproduction_test, UnknownMethodTextIsKeptAndLaterTextReplacesIt) {
  breed_phase phase;
  // Captured only to keep the message about champion out of the test output.
  captured_output([&] {
    parse_reproduction("select=champion, select=(best)", layout, &phase, "breed[1].operator");
  });
  // The outer parentheses are gone from the kept text: "(best)" is stored as "best".
  EXPECT_EQ(static_cast<reproduction_context*>(phase.context)->select_text, "best");
  phase.free_context(phase.context);
}

// The fitness stays valid because the program is unchanged, so no evaluation is asked for. The
// flag is dropped, unlike in mutation, where a parent returned in place of a failed child keeps
// its flags. The second pick of select=best is "b", the next in rank, not another copy of the
// first.
TEST_F(reproduction_test, CopyKeepsFitnessAndEvaluationButClearsFlags) {
  set("probabilistic_operators", "1");
  population* old_pop = make_population({{{"seq a k"}, 5.0}, {{"b"}, 1.0}});
  old_pop->individuals[0].flags = 1;
  old_pop->individuals[0].hits = 7;
  breed_table* table = make_table({"reproduction, select=best"});
  population* new_pop =
      breed_generation(old_pop, table, selection, test_support::test_program_storage());
  const individual& best = new_pop->individuals[0];
  EXPECT_EQ(text_of(best.trees[0]), "seq a k");
  EXPECT_EQ(best.adjusted_fitness, 5.0);
  EXPECT_EQ(best.raw_fitness, 0.0);
  EXPECT_EQ(best.hits, 7);
  EXPECT_EQ(best.needs_evaluation, 0);
  EXPECT_EQ(best.flags, 0);
  EXPECT_EQ(text_of(new_pop->individuals[1].trees[0]), "b");
  expect_exact_refcounts(*new_pop);
  free_population(new_pop);
  free_breed_table(table);
}

}  // namespace
}  // namespace vorlo::breeding_test
