// Building breeding tables from the parameters: prefixed lookups, the phase
// and rate messages, and the operator name and option text of each phase.
#include <string>
#include <vector>

#include "kernel/breeding/reproduction.h"
#include "kernel/population/population.h"
#include "kernel/programs/erc.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"
#include "tests/breeding/breeding_fixture.h"

namespace vorlo::breeding_test {
namespace {

// Sets parameters as text, builds breeding tables from them and checks the phases, or the exact
// messages when building fails. Tests that expect success build in this process, through
// make_table or build_breed_tables, and free the table afterwards. Those that expect failure go
// through build_one_subpop. Two kinds of failure are told apart: counted errors, which are all
// listed before one closing fatal line, and fatal ones, which stop at the first.
class breed_table_test : public breeding_fixture {
 protected:
  void SetUp() override {
    breeding_fixture::SetUp();
    use_trees({0});
  }

  // The .sys output and exit status of building the tables of one
  // subpopulation.
  outcome build_one_subpop() {
    // A failed build exits the process, so it runs in a child whose status and output come back as
    // the outcome.
    return run_in_child([this] {
      breed_table_set tables;
      build_breed_tables(tables, 1, layout);
      free_breed_tables(tables);
    });
  }
};

TEST_F(breed_table_test, SubpopulationSettingOverridesSharedOne) {
  set("breed_phases", "2");
  set("subpop[2].breed_phases", "1");
  set("breed[1].operator", "reproduction, select=best");
  set("breed[1].rate", "0.25");
  set("subpop[2].breed[1].rate", "3");
  set("breed[2].operator", "crossover, select=random");
  set("breed[2].rate", "0.75");
  breed_table_set tables;
  build_breed_tables(tables, 3, layout);
  ASSERT_EQ(tables.count, 3);
  EXPECT_EQ(tables.tables[0]->phase_count, 2);
  // Parameter names count subpopulations from 1 and the array from 0, so subpop[2] is tables[1].
  EXPECT_EQ(tables.tables[1]->phase_count, 1);
  EXPECT_EQ(tables.tables[2]->phase_count, 2);
  EXPECT_EQ(tables.tables[0]->phases[0].rate, 0.25);
  // Just the rate is overridden for this phase; its operator still comes from the shared
  // breed[1].operator.
  EXPECT_EQ(tables.tables[1]->phases[0].rate, 3.0);
  EXPECT_EQ(tables.tables[2]->phases[1].rate, 0.75);
  free_breed_tables(tables);
  // Freeing also resets the pointer, so a stale table can't be reached through the set.
  EXPECT_EQ(tables.tables, nullptr);
}

// Breeding goes by the setting as the table read it, not as it is later.
TEST_F(breed_table_test, ProbabilisticOperatorsAreReadWithTheTable) {
  // The unset case must come first, since the loop sets the parameter and nothing removes it
  // again.
  const struct {
    const char* value;
    bool probabilistic;
  } cases[] = {{nullptr, true}, {"1", true}, {"0", false}};
  for (const auto& c : cases) {
    if (c.value != nullptr) set("probabilistic_operators", c.value);
    // The parameter is flipped right after this, so code that looked it up late would see the
    // opposite value.
    breed_table* table = make_table({"reproduction, select=best"});
    set("probabilistic_operators", c.probabilistic ? "0" : "1");
    EXPECT_EQ(table->probabilistic, c.probabilistic) << (c.value ? c.value : "unset");
    free_breed_table(table);
  }
}

// Every setting of breeding and selection is in the table once it is built:
// generations bred after the parameters are gone are the ones bred with
// them, and they follow the layout the table was built for.
TEST_F(breed_table_test, TableBreedsTheSameOnceTheParametersAreGone) {
  // Three operators with different selection methods and options, so that a setting looked up
  // during breeding and not while building is likely to change the result.
  const std::vector<std::string> operators = {
      "crossover, select=(tournament, size=3), select2=sigma, keep_trying=on, internal=0.7",
      "mutation, select=fitness_overselect, depth=1-2, method=grow", "reproduction, select=best"};
  // Breeds four generations from the same seed and settings, and returns the final trees as text.
  // Both calls must start alike, so the seed, the population and the table are made anew each
  // time.
  auto bred_texts = [&](bool drop_parameters) {
    seed_random(run_random, 7);
    set("probabilistic_operators", "0");
    population* pop = random_population(40, 3);
    breed_table* table = make_table(operators, {0.5, 0.3, 0.2});
    if (drop_parameters) {
      // Freeing and initializing again leaves an empty set of parameters, which can still be
      // queried.
      free_parameters();
      initialize_parameters();
    }
    // Each round frees the population passed in, so pop must be replaced by the result.
    for (int generation = 0; generation < 4; ++generation)
      pop = breed_generation(pop, table, selection, test_support::test_program_storage());
    EXPECT_EQ(pop->layout, &layout);
    std::vector<std::string> texts;
    for (int i = 0; i < pop->size; ++i) texts.push_back(text_of(pop->individuals[i].trees[0]));
    free_breed_table(table);
    free_population(pop);
    // Comes after free_population, once the trees no longer refer to their constants.
    erc_collect(test_support::test_program_storage().constants);
    return texts;
  };
  std::vector<std::string> with_parameters = bred_texts(false);
  EXPECT_EQ(bred_texts(true), with_parameters);
}

TEST_F(breed_table_test, CountedProblemsAreAllListedBeforeTheRunEnds) {
  set("breed_phases", "4");
  set("breed[1].operator", "reproduction, select=best");
  set("breed[1].rate", "0");
  // Phase 2 has no operator, so its rate is not read either.
  set("breed[3].operator", "reproduction, select=best");
  set("breed[4].operator", "reproduction, select=best");
  set("breed[4].rate", "1");
  outcome result = build_one_subpop();
  EXPECT_EQ(result.exit_status, 1);
  // Phase 1 gives a warning, phases 2 and 3 an error each, and phase 4 nothing. The messages use
  // the subpop[1] names although the shared ones were set.
  EXPECT_EQ(result.output,
            "WARNING: \"subpop[1].breed[1].rate\" is zero; is this correct?\n"
            "ERROR: no value specifed for \"subpop[1].breed[2].operator\".\n"
            "ERROR: no value specified for \"subpop[1].breed[3].rate\".\n"
            "FATAL ERROR: Errors have occurred, aborting.\n");
}

TEST_F(breed_table_test, OperatorOptionErrorsAreCountedWithTheTable) {
  set("breed_phases", "1");
  set("breed[1].operator", "crossover");
  set("breed[1].rate", "1");
  outcome result = build_one_subpop();
  EXPECT_EQ(result.exit_status, 1);
  // The error comes from the operator's own options but is counted like the table's, hence the
  // same closing line.
  EXPECT_EQ(result.output,
            "ERROR: crossover: no selection method specified.\n"
            "FATAL ERROR: Errors have occurred, aborting.\n");
}

struct fatal_case {
  // Null leaves breed_phases unset.
  const char* phases;
  // Either the shared or the prefixed parameter name; the unknown-operator message quotes the one
  // that supplied the value.
  const char* operator_name;
  const char* operator_value;
  const char* rate;
  // Without the "FATAL ERROR: " prefix and the line end, which the loop adds.
  const char* message;
};

TEST_F(breed_table_test, FatalProblemsEndTheRunAtOnce) {
  // "two" is no number and gets the same message as 0. "Reproduction" is refused because operator
  // names are case-sensitive.
  const fatal_case cases[] = {
      {nullptr, "breed[1].operator", "reproduction,select=best", "1",
       "no value specified for \"subpop[1].breed_phases\"."},
      {"0", "breed[1].operator", "reproduction,select=best", "1",
       "\"subpop[1].breed_phases\" must be greater than zero."},
      {"two", "breed[1].operator", "reproduction,select=best", "1",
       "\"subpop[1].breed_phases\" must be greater than zero."},
      {"1", "breed[1].operator", "crossfade, select=best", "1",
       "breed[1].operator: \"crossfade, select=best\" is not a known operator."},
      {"1", "subpop[1].breed[1].operator", "Reproduction", "1",
       "subpop[1].breed[1].operator: \"Reproduction\" is not a known operator."},
      {"1", "breed[1].operator", "reproduction,select=best", "-0.5",
       "\"subpop[1].breed[1].rate\" must be nonnegative."},
  };
  for (const fatal_case& c : cases) {
    // Drops the settings of the previous case; otherwise its breed_phases or prefixed operator
    // would still apply.
    free_parameters();
    initialize_parameters();
    if (c.phases != nullptr) set("breed_phases", c.phases);
    set(c.operator_name, c.operator_value);
    set("breed[1].rate", c.rate);
    outcome result = build_one_subpop();
    EXPECT_EQ(result.exit_status, 1) << c.message;
    // Comparing the whole output shows that nothing else was reported, neither counted errors nor
    // the "aborting" line.
    EXPECT_EQ(result.output, std::string("FATAL ERROR: ") + c.message + "\n");
  }
}

TEST_F(breed_table_test, NonFiniteRateIsACountedError) {
  set("breed_phases", "1");
  set("breed[1].operator", "reproduction,select=best");
  set("breed[1].rate", "nan");
  outcome result = build_one_subpop();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.output,
            "ERROR: \"subpop[1].breed[1].rate\" must be a finite number.\n"
            "FATAL ERROR: Errors have occurred, aborting.\n");
}

TEST_F(breed_table_test, OperatorNameEndsAtCommaOrNewlineAndLosesItsWhiteSpace) {
  // The first value has blanks around and inside the name and ends it with a comma; the second
  // ends it with a line break. Both must be read as reproduction.
  const char* const values[] = {" repro duction , select = (tournament, size=7)",
                                "reproduction\nselect=(tournament,size=7)"};
  for (const char* value : values) {
    breed_table* table = make_table({value}, {0.5});
    ASSERT_NE(table, nullptr);
    // The cast holds because both values name reproduction, whose phase context has this type.
    const auto* context = static_cast<const reproduction_context*>(table->phases[0].context);
    // The outer parentheses and the blank after the comma are gone from the option text.
    EXPECT_EQ(context->select_text, "tournament,size=7") << value;
    EXPECT_EQ(table->phases[0].rate, 0.5);
    free_breed_table(table);
  }
}

}  // namespace
}  // namespace vorlo::breeding_test
