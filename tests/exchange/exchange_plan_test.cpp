// Building the exchange plan: the printed plan, the resolution of "as_"
// links, and every reported problem with the fatal error that follows.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kernel/exchange/exchange.h"
#include "tests/exchange/exchange_fixture.h"

namespace vorlo::exchange_test {
namespace {

// The builder writes this before it looks at the exchange count, so it precedes even the error of
// a negative count. Only a set with a single subpopulation leaves it out.
const std::string heading = "building subpopulation exchange topology:\n";
// Closes a list of "ERROR:" lines gathered over the exchanges. A negative exchange count does not
// get it, as that error is fatal by itself and stops the build before any exchange is read.
const std::string aborting = "FATAL ERROR: Errors occurred while building topology.  Aborting.\n";

using parameter_list = std::vector<std::pair<const char*, const char*>>;

// Each test follows the same order: set the parameters, make the set, then build. The builder
// reads the parameters when it is called and takes the number of subpopulations from the set, so
// both must be in place by then.
class exchange_plan_test : public exchange_fixture {
 protected:
  void set_all(const parameter_list& parameters) {
    for (const auto& [name, value] : parameters) set(name, value);
  }
  // Builds in the test's own process, so plan_ can be examined afterwards. It suits only plans
  // without errors, because a fatal error would end the test program too.
  std::string build_output() {
    return captured_output(
        [this] { build_exchange_plan(plan_, set_->subpop_count, layout_.tree_count); });
  }
  // A faulty plan ends the process with exit status 1, so the build runs in a child and the test
  // looks at nothing but the status and the output it gets back.
  outcome build_in_child() {
    return run_in_child(
        [this] { build_exchange_plan(plan_, set_->subpop_count, layout_.tree_count); });
  }
};

TEST_F(exchange_plan_test, OneSubpopulationHasNoPlanAndWritesNothing) {
  set("multiple.exchanges", "2");
  // With one subpopulation there is nobody to exchange with: the two requested exchanges are not
  // read, and so their missing keys are not reported. The count of -1 means "no plan", as distinct
  // from 0, a plan without exchanges.
  make_set({{1, 2}});
  EXPECT_EQ(build_output(), "");
  EXPECT_EQ(plan_.exchange_count, -1);
  EXPECT_EQ(plan_.exchanges, nullptr);
}

// An unset count and a count of "0" both give exchange_count 0, but only the explicit zero prints
// a line with the total, as the next test shows.
TEST_F(exchange_plan_test, UnsetExchangesWritesOnlyTheHeading) {
  make_set({{1}, {1}});
  EXPECT_EQ(build_output(), heading);
  EXPECT_EQ(plan_.exchange_count, 0);
  EXPECT_EQ(plan_.exchanges, nullptr);
}

TEST_F(exchange_plan_test, ZeroExchangesPrintsAnEmptyPlan) {
  set("multiple.exchanges", "0");
  make_set({{1}, {1}});
  EXPECT_EQ(build_output(), heading + "    0 exchange(s) total.\n");
  EXPECT_EQ(plan_.exchange_count, 0);
}

TEST_F(exchange_plan_test, PrintsWholeAndPerTreeExchanges) {
  // Exchange 1 has "from" and so moves whole individuals. Exchanges 2 and 3 lack it and are
  // resolved tree by tree. In exchange 2, tree 0 names only a subpopulation and falls back on the
  // plain "fromselect", "best". In exchange 3, tree 0 points to tree 1, which points to tree 2,
  // the only one with a source of its own.
  set_all({{"multiple.exchanges", "3"},
           {"exch[1].to", "2"},
           {"exch[1].toselect", "worst"},
           {"exch[1].count", "5"},
           {"exch[1].from", "1"},
           {"exch[1].fromselect", "tournament,size=3"},
           {"exch[2].to", "3"},
           {"exch[2].toselect", "random"},
           {"exch[2].count", "2"},
           {"exch[2].fromselect", "best"},
           {"exch[2].from.tree[0]", "2"},
           {"exch[2].fromselect.tree[1]", "as_0"},
           {"exch[3].to", "1"},
           {"exch[3].toselect", "fitness"},
           {"exch[3].count", "0"},
           {"exch[3].from.tree[2]", "3"},
           {"exch[3].fromselect.tree[2]", "inverse_fitness"},
           {"exch[3].fromselect.tree[1]", "as_2"},
           {"exch[3].fromselect.tree[0]", "as_1"}});
  // Three subpopulations, so that the number 3 used by exchanges 2 and 3 is in range. The fitness
  // values play no part in building the plan.
  make_set({{1}, {1}, {1}});
  // Links are printed after they are resolved: tree 0 of exchange 3 was given as "as_1" but is
  // shown as following tree 2, the end of its chain.
  EXPECT_EQ(build_output(),
            heading +
                "    3 exchange(s) total.\n"
                "    exchange 1:\n"
                "        replace 5 individual(s) in subpop 2 (selected by worst)\n"
                "        with individual(s) from subpop 1 (selected by tournament,size=3)\n"
                "    exchange 2:\n"
                "        replace 2 individual(s) in subpop 3 (selected by random)\n"
                "        tree 0: from subpop 2 (selected by best)\n"
                "        tree 1: from same individual as tree 0\n"
                "        tree 2: leaving original tree\n"
                "    exchange 3:\n"
                "        replace 0 individual(s) in subpop 1 (selected by fitness)\n"
                "        tree 0: from same individual as tree 2\n"
                "        tree 1: from same individual as tree 2\n"
                "        tree 2: from subpop 3 (selected by inverse_fitness)\n");

  ASSERT_EQ(plan_.exchange_count, 3);
  // Parameters number the subpopulations from 1 and the plan from 0, so "1" and "2" become 0 and
  // 1. A whole exchange has no per-tree arrays, hence the null pointers.
  const exchange& whole = plan_.exchanges[0];
  EXPECT_EQ(whole.from, 0);
  EXPECT_EQ(whole.to, 1);
  EXPECT_EQ(whole.from_tree, nullptr);
  EXPECT_EQ(whole.tree_link, nullptr);
  // A from of -1 marks a per-tree exchange. Its two arrays are read together: tree 0 has source 1
  // (subpopulation "2"), tree 1 has no source but link 0, and tree 2 has -1 in both, which means
  // that the destination's tree stays.
  const exchange& per_tree = plan_.exchanges[1];
  EXPECT_EQ(per_tree.from, -1);
  EXPECT_EQ(std::vector<int>(per_tree.from_tree, per_tree.from_tree + trees),
            (std::vector<int>{1, -1, -1}));
  EXPECT_EQ(std::vector<int>(per_tree.tree_link, per_tree.tree_link + trees),
            (std::vector<int>{-1, 0, -1}));
  // Neither a linked tree nor one that stays gets a selector; code that picks sources has to check
  // the link and the source before it uses from_select.
  EXPECT_EQ(per_tree.from_select[1], nullptr);
  EXPECT_EQ(per_tree.from_select[2], nullptr);
}

TEST_F(exchange_plan_test, TreeTiedToATreeLeftAsItIsStaysToo) {
  // Tree 0 is tied to tree 1, which has neither a source nor a link of its own, while tree 2 gives
  // the exchange something to do.
  set_all({{"multiple.exchanges", "1"},
           {"exch[1].to", "1"},
           {"exch[1].toselect", "best"},
           {"exch[1].count", "1"},
           {"exch[1].fromselect.tree[0]", "as_1"},
           {"exch[1].from.tree[2]", "2"},
           {"exch[1].fromselect.tree[2]", "random"}});
  make_set({{1}, {1}});
  EXPECT_EQ(build_output(), heading +
                                "    1 exchange(s) total.\n"
                                "    exchange 1:\n"
                                "        replace 1 individual(s) in subpop 1 (selected by best)\n"
                                "        tree 0: leaving original tree\n"
                                "        tree 1: leaving original tree\n"
                                "        tree 2: from subpop 2 (selected by random)\n");
  // The link is dropped and not kept as 1, so whoever reads the plan sees two independent trees
  // that stay and need not follow a link to a tree without a source.
  EXPECT_EQ(plan_.exchanges[0].tree_link[0], -1);
}

struct bad_plan {
  // Also becomes the last part of the test's name, so it must be unique within the list and
  // consist of letters and digits.
  const char* name;
  parameter_list parameters;
  std::string errors;  // everything after the heading
};

// Shown by what it stands for, in failure messages and case lists.
void PrintTo(const bad_plan& c, std::ostream* out) { *out << c.name; }

class exchange_plan_errors : public exchange_plan_test,
                             public ::testing::WithParamInterface<bad_plan> {};

// The output is compared as a whole, which fixes the order of the messages and rules out extra
// ones, such as a second complaint about the same fault.
TEST_P(exchange_plan_errors, ReportsEveryProblemThenAborts) {
  set_all(GetParam().parameters);
  // Two subpopulations make 1 and 2 the only valid numbers; the cases use 0, 3 and 5 to go out of
  // range on either side.
  make_set({{1}, {1}});
  outcome result = build_in_child();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.output, heading + GetParam().errors);
}

// A complete and correct destination for exchange 1, so that a case built on it reports problems
// of the sources alone.
const parameter_list valid_destination = {{"multiple.exchanges", "1"},
                                          {"exch[1].to", "1"},
                                          {"exch[1].toselect", "best"},
                                          {"exch[1].count", "1"}};

// Appends the case's keys to a copy of the valid destination. The cases add only "from" and
// "fromselect" keys, so none of the four settings is given twice.
parameter_list with_destination(parameter_list more) {
  parameter_list all = valid_destination;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// Some cases turn on how a key is read. A tree with a method but no subpopulation may only hold a
// link, so "worst" is refused there; with a subpopulation, "as_0" is looked up as a method and not
// found. A bad fallback method is reported under the tree that uses it. In the chain 0, 1, 2, 1
// the walk from tree 0 never returns to 0, so the check must notice a cycle that does not contain
// its start; it is reported once, for tree 0.
INSTANTIATE_TEST_SUITE_P(
    Plans, exchange_plan_errors,
    ::testing::Values(
        bad_plan{"NegativeExchangeCount",
                 {{"multiple.exchanges", "-1"}},
                 "FATAL ERROR: \"exchanges\" must be nonnegative.\n"},
        bad_plan{"MissingKeys",
                 {{"multiple.exchanges", "1"}},
                 "ERROR: \"exch[1].to\" must be set.\n"
                 "ERROR: \"exch[1].toselect\" must be set.\n"
                 "ERROR: \"exch[1].count\" must be set.\n" +
                     aborting},
        bad_plan{"BadWholeIndividualExchange",
                 {{"multiple.exchanges", "1"},
                  {"exch[1].to", "3"},
                  {"exch[1].toselect", "Best"},
                  {"exch[1].count", "-2"},
                  {"exch[1].from", "0"}},
                 "ERROR: \"exch[1].to\" is out of range.\n\n"
                 "ERROR: \"exch[1].toselect\": \"Best\" is not a selection method.\n"
                 "ERROR: \"exch[1].count\" must be nonnegative.\n"
                 "ERROR: \"exch[1].from\" is out of range.\n"
                 "ERROR: \"exch[1].fromselect\" must be set.\n" +
                     aborting},
        bad_plan{
            "UnknownSourceMethod",
            with_destination({{"exch[1].from", "2"}, {"exch[1].fromselect", "tournament(size=2)"}}),
            "ERROR: \"exch[1].fromselect\": \"tournament(size=2)\" is not a selection "
            "method.\n" +
                aborting},
        bad_plan{"MethodOptionsAreCheckedWithThePlan",
                 {{"multiple.exchanges", "1"},
                  {"exch[1].to", "1"},
                  {"exch[1].toselect", "tournament, sise=7"},
                  {"exch[1].count", "1"},
                  {"exch[1].from", "2"},
                  {"exch[1].fromselect", "fitness_overselect, cutoff=2)"}},
                 "ERROR: \"exch[1].toselect\": unknown tournament option \"sise\".\n"
                 "ERROR: \"exch[1].fromselect\": unmatched \")\" in fitness_overselect options.  "
                 "(fitness_overselect, cutoff=2))\n" +
                     aborting},
        bad_plan{"BadTreeSources",
                 with_destination({{"exch[1].from.tree[0]", "5"},
                                   {"exch[1].fromselect.tree[0]", "best"},
                                   {"exch[1].from.tree[1]", "2"},
                                   {"exch[1].fromselect.tree[2]", "worst"}}),
                 "ERROR: \"exch[1].from.tree[0]\" is out of range.\n"
                 "ERROR: \"exch[1].fromselect.tree[1]\" must be set.\n"
                 "ERROR: \"exch[1].fromselect.tree[2]\" must be \"as_#\".\n" +
                     aborting},
        bad_plan{"BadTreeMethods",
                 with_destination({{"exch[1].fromselect", "nosuch"},
                                   {"exch[1].from.tree[0]", "2"},
                                   {"exch[1].fromselect.tree[1]", "as_3"},
                                   {"exch[1].from.tree[2]", "1"},
                                   {"exch[1].fromselect.tree[2]", "as_0"}}),
                 "ERROR: \"exch[1].from.tree[0]\": \"nosuch\" is not a selection method.\n"
                 "ERROR: \"exch[1].fromselect.tree[1]\" is out of range.\n"
                 "ERROR: \"exch[1].fromselect.tree[2]\": \"as_0\" is not a selection method.\n" +
                     aborting},
        bad_plan{
            "TreeLinkedToItself", with_destination({{"exch[1].fromselect.tree[0]", "as_0"}}),
            "ERROR: Circular reference resolving \"exch[1].fromselect.tree[0]\".\n" + aborting},
        bad_plan{
            "ChainEnteringACycleElsewhere",
            with_destination({{"exch[1].fromselect.tree[0]", "as_1"},
                              {"exch[1].fromselect.tree[1]", "as_2"},
                              {"exch[1].fromselect.tree[2]", "as_1"}}),
            "ERROR: Circular reference resolving \"exch[1].fromselect.tree[0]\".\n" + aborting},
        bad_plan{"ProblemsOfEveryExchangeAreCounted",
                 {{"multiple.exchanges", "2"},
                  {"exch[1].to", "1"},
                  {"exch[1].toselect", "best"},
                  {"exch[1].from", "2"},
                  {"exch[1].fromselect", "random"},
                  {"exch[2].to", "2"},
                  {"exch[2].toselect", "worst"},
                  {"exch[2].count", "1"},
                  {"exch[2].fromselect.tree[1]", "as_2"},
                  {"exch[2].fromselect.tree[2]", "as_1"}},
                 "ERROR: \"exch[1].count\" must be set.\n"
                 "ERROR: Circular reference resolving \"exch[2].fromselect.tree[1]\".\n" +
                     aborting}),
    [](const ::testing::TestParamInfo<bad_plan>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlo::exchange_test
