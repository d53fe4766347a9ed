// The generation loop and the reports, run on the test application: which
// generations are evaluated, reported, checkpointed, exchanged and bred, the
// exact lines of the report files, and the fatal settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "kernel/base/memory.h"
#include "kernel/breeding/breeding.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/population/population.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/tree.h"
#include "kernel/report/stats.h"
#include "kernel/run/generation_loop.h"
#include "kernel/run/run.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "tests/report/test_app.h"
#include "tests/support/fatal_exit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/text.h"

namespace vorlo {
namespace {

namespace fs = std::filesystem;
using testing::member;

// Breeding by copying: slot j of the new population is a copy of slot j of
// the old one; with `change_every` > 0 every such copy counts as changed and
// needs evaluation again.
struct copy_context {
  // Zero marks nothing. With 2 and four slots, the copies in slots 0 and 2 are marked.
  int change_every;
};

// Fills one slot per call, the one that next points to, and then moves next on. Old and new slot
// share the index j, so the new population must not outgrow the old one.
void copy_operate(population* old_pop, population* new_pop, void* context, program_storage&) {
  const int j = new_pop->next;
  individual& child = new_pop->individuals[j];
  duplicate_individual(*old_pop->layout, child, old_pop->individuals[j]);
  const int every = static_cast<copy_context*>(context)->change_every;
  // Set after the copy, so that copying cannot undo the mark; the test for zero also keeps the
  // modulo from dividing by zero.
  if (every > 0 && j % every == 0) child.needs_evaluation = 1;
  ++new_pop->next;
}

using test_support::count_of;
using test_support::read_file;

// A test adds its own parameters, builds the population with make_set, calls run and then compares
// report files and counters. The parameters must be in place before run, since the loop reads them
// as it starts.
class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.quiet = true;
    // The run opens in two steps: the parameter database has to exist before the settings are
    // added, and the settings, above all output.basename, before the report files are opened.
    open_run(run_, run_stage::services);
    testing::use_test_application(run_.layout, run_.storage);
    const char* defaults[][2] = {{"output.stt_interval", "1"},
                                 {"output.detail", "90"},
                                 {"output.bestn", "1"},
                                 {"output.digits", "4"},
                                 {"checkpoint.filename", "gp%06d.ckp"}};
    for (auto& d : defaults) add_parameter(d[0], d[1], 3);
    // Leaves these settings absent, so that each test decides for itself whether the loop finds
    // them.
    for (const char* name : {"checkpoint.interval", "multiple.exch_gen", "max_generations"})
      delete_parameter(name);
    add_parameter("output.basename", base_.c_str(), 3);
    open_run(run_, run_stage::outputs);
    // The counters are globals of the test application and would otherwise carry over from the
    // test before.
    testing::evaluations = testing::end_of_generation_calls = testing::after_breeding_calls = 0;
    // No generation has the number -1, so the application does not ask for a stop unless a test
    // sets another value.
    testing::stop_at_generation = -1;
  }

  void TearDown() override { close_run(run_); }

  // Subpopulation i holds one chain per depth of depths[i] (ended by -1),
  // none of them evaluated yet.
  void make_set(std::initializer_list<std::initializer_list<int>> depths, int change_every = 0) {
    // The set is reached both through the fixture and through run_; set_ is just a shortcut to the
    // same object.
    set_ = run_.subpops = allocate_subpop_set(static_cast<int>(depths.size()));
    run_.breeding.count = static_cast<int>(depths.size());
    run_.breeding.tables =
        static_cast<breed_table**>(mem_alloc(sizeof(breed_table*) * depths.size()));
    context_.change_every = change_every;
    int i = 0;
    for (auto& subpop : depths) {
      // Room for 16 individuals per subpopulation; a longer list would write past the end.
      member members[16];
      int n = 0;
      // The length of the list alone gives the size of the subpopulation.
      for (int d : subpop) members[n++] = {d, 0.0, 0};
      set_->populations[i] = testing::make_population(run_.layout, members, n);
      // Makes generation 0 evaluate everybody; later generations evaluate just what breeding has
      // marked.
      for (int j = 0; j < n; ++j) set_->populations[i]->individuals[j].needs_evaluation = 1;
      auto* table = static_cast<breed_table*>(mem_alloc(sizeof(breed_table)));
      table->layout = set_->populations[i]->layout;
      table->phase_count = 1;
      table->probabilistic = false;
      table->phases = static_cast<breed_phase*>(mem_alloc(sizeof(breed_phase)));
      *table->phases = breed_phase{};
      // A single phase with rate 1.0 makes the whole new population by copying. Fields not set
      // here keep the defaults assigned above.
      table->phases->rate = 1.0;
      // All tables point to the same fixture member, so change_every holds for every
      // subpopulation.
      table->phases->context = &context_;
      table->phases->operate = copy_operate;
      run_.breeding.tables[i++] = table;
    }
  }

  // Runs the loop with the report files open; returns the .sys text.
  std::string run(int start_generation = 0, int restarted = 0) {
    run_.start_generation = start_generation;
    run_.restarted = restarted;
    ::testing::internal::CaptureStdout();
    {
      // The evaluator lives in an inner block and is gone before the reports are read.
      evaluator evaluation(local_backend, run_.layout);
      run_generations(run_, evaluation);
    }
    ::testing::internal::GetCapturedStdout();
    // Brings buffered report lines to disk; without it the files read next could be cut short.
    flush_output_streams();
    return file("sys");
  }

  std::string file(const char* extension) const { return read_file(base_ + "." + extension); }

  // Must stay ahead of dir_ and base_, whose initializers use it.
  test_support::scratch_folder scratch_{"vorlo_loop"};
  const fs::path dir_ = scratch_.path();
  const std::string base_ = scratch_.file("run");
  subpop_set* set_ = nullptr;
  copy_context context_{0};
  // Declared last and so destroyed first, while the scratch folder and the breeding context still
  // exist.
  vorlo::run run_;
};

TEST_F(LoopTest, EvaluatesOnlyWhatNeedsItAndBreedsAllButTheLastGeneration) {
  add_parameter("max_generations", "3", 3);
  make_set({{0, 1, 2, 3}}, 2);  // slots 0 and 2 change in every breeding
  // Taken after make_set, so the comparison at the end covers just what the loop itself allocates.
  const std::int64_t in_use = memory_statistics().in_use;
  const std::string sys = run();

  // Four individuals in generation 0, then the two marked copies after each of three breedings.
  // The limit 3 counts from 0, so four generations are evaluated and the last is not bred.
  EXPECT_EQ(testing::evaluations, 4 + 3 * 2);
  EXPECT_EQ(testing::end_of_generation_calls, 4);
  EXPECT_EQ(testing::after_breeding_calls, 3);
  EXPECT_EQ(count_of(sys, "    evaluation complete.  ("), 4);
  EXPECT_EQ(count_of(sys, "    breeding complete.    ("), 3);
  EXPECT_NE(
      sys.find("\n\nstarting evolution.\nno checkpointing will be done.\n=== generation 0.\n"),
      std::string::npos);
  EXPECT_NE(sys.find("=== generation 3.\n    evaluation complete.  ("), std::string::npos);
  EXPECT_EQ(sys.find("user termination"), std::string::npos);
  // With a single subpopulation each generation writes one line.
  EXPECT_EQ(count_of(file("stt"), "\n"), 4);
  EXPECT_EQ(run_.statistics.run_stats, nullptr);
  // Whatever the loop allocated, including the new populations from breeding, must be balanced by
  // what it released.
  EXPECT_EQ(memory_statistics().in_use, in_use + 0);
}

TEST_F(LoopTest, ApplicationStopEndsTheRunAfterThatGenerationWithItsCheckpoint) {
  add_parameter("max_generations", "50", 3);
  // Zero is a valid interval, unlike an absent one: it asks for a checkpoint after the last
  // generation alone.
  add_parameter("checkpoint.interval", "0", 3);
  add_parameter("checkpoint.filename", (dir_ / "ck%d.ckp").c_str(), 3);
  // The limit of 50 is out of reach, so the stop decides. Generations 0, 1 and 2 run and the first
  // two are bred, which gives the three and two calls below; generation 2 counts as the last and
  // gets the checkpoint.
  testing::stop_at_generation = 2;
  make_set({{1, 2}});
  const std::string sys = run();

  EXPECT_EQ(testing::end_of_generation_calls, 3);
  EXPECT_EQ(testing::after_breeding_calls, 2);
  EXPECT_NE(sys.find("checkpointing will be done only after the last generation.\n"),
            std::string::npos);
  EXPECT_NE(sys.find("user termination criterion met.\n"), std::string::npos);
  EXPECT_EQ(sys.find("=== generation 3."), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "ck2.ckp"));
  EXPECT_FALSE(fs::exists(dir_ / "ck0.ckp"));
}

TEST_F(LoopTest, CheckpointsFollowTheIntervalAndTheLastGeneration) {
  add_parameter("max_generations", "12", 3);
  add_parameter("checkpoint.interval", "5", 3);
  add_parameter("checkpoint.filename", (dir_ / "ck%02d.ckp").c_str(), 3);
  make_set({{1}});
  const std::string sys = run();
  EXPECT_NE(
      sys.find("checkpointing will be done every 5 generations and after the last generation.\n"),
      std::string::npos);
  // Counts all checkpoints in the folder, so that an unwanted one, say for generation 0, shows up
  // beside the three expected: 5, 10 and the last, 12, which is no multiple of 5.
  int written = 0;
  for (auto& entry : fs::directory_iterator(dir_)) written += entry.path().extension() == ".ckp";
  EXPECT_EQ(written, 3);
  for (const char* name : {"ck05.ckp", "ck10.ckp", "ck12.ckp"})
    EXPECT_TRUE(fs::exists(dir_ / name)) << name;
}

// The checkpoint settings are read once, before the first generation: taken
// out of the database while the generations run, they still rule every
// checkpoint.
TEST_F(LoopTest, CheckpointSettingsAreReadOnceBeforeTheFirstGeneration) {
  add_parameter("max_generations", "4", 3);
  add_parameter("checkpoint.interval", "2", 3);
  add_parameter("checkpoint.filename", (dir_ / "ck%d.ckp").c_str(), 3);
  add_parameter("checkpoint.compress", "1", 3);
  make_set({{1, 2}});
  // The evaluator is a global of the test application; it is put back after the run so that later
  // tests get the usual one.
  const auto kept = testing::evaluator;
  // The first evaluation of generation 0 already removes the settings, before any checkpoint is
  // due. Later calls repeat the removal.
  testing::evaluator = [](individual& ind) {
    for (const char* name : {"checkpoint.interval", "checkpoint.filename", "checkpoint.compress"})
      delete_parameter(name);
    ind.adjusted_fitness = 0.5;
  };
  const std::string sys = run();
  testing::evaluator = kept;

  int written = 0;
  for (auto& entry : fs::directory_iterator(dir_)) written += entry.path().extension() == ".ckp";
  EXPECT_EQ(written, 2);
  for (const char* name : {"ck2.ckp", "ck4.ckp"}) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  // The message appears once for each of the two checkpoints, so the compression setting has
  // outlived its removal as well.
  EXPECT_EQ(count_of(sys, "    checkpoint compression unavailable.\n"), 2);
}

TEST_F(LoopTest, ResumedRunSkipsTheEvaluationAndReportOfItsFirstGeneration) {
  add_parameter("max_generations", "4", 3);
  make_set({{0, 1}});
  // The resumed loop does not evaluate its first generation, so fitness is filled in by hand and
  // the flags are cleared, as they would be after an evaluation.
  for (int j = 0; j < 2; ++j) testing::evaluator(set_->populations[0]->individuals[j]);
  for (int j = 0; j < 2; ++j) set_->populations[0]->individuals[j].needs_evaluation = 0;
  stats_init_run(run_.statistics, run_.layout, 1);  // what the checkpoint would have restored
  const std::string sys = run(2, 1);

  EXPECT_EQ(testing::end_of_generation_calls, 2);  // generations 3 and 4
  EXPECT_EQ(testing::after_breeding_calls, 2);     // after 2 and 3
  EXPECT_NE(sys.find("=== generation 2.\n    breeding complete."), std::string::npos);
  EXPECT_EQ(count_of(sys, "    evaluation complete."), 2);
  // The report starts with generation 3, as generation 2 is only bred. The 0 behind it marks the
  // line of the total, the one kind written for a single subpopulation.
  EXPECT_EQ(file("stt").substr(0, 4), "3 0 ");
}

TEST_F(LoopTest, ExchangesOnTheirScheduleButNeverAfterGenerationZeroOrTheLast) {
  // Generations 0, 4 and 8 are multiples of the interval, but 0 and the last are left out, so one
  // exchange remains.
  add_parameter("max_generations", "8", 3);
  add_parameter("multiple.exch_gen", "4", 3);
  make_set({{0}, {1}, {2}});
  // No exchange is defined, so the test sees the schedule alone and no individual moves.
  run_.exchanges.exchange_count = 0;
  const std::string sys = run();
  EXPECT_EQ(count_of(sys, "    subpopulation exchange complete.\n"), 1);
  // The exchange has to come directly before the breeding of the same generation; the two
  // comparisons then place it in generation 4.
  const auto exchanged = sys.find("    subpopulation exchange complete.\n    breeding complete.");
  EXPECT_GT(exchanged, sys.find("=== generation 4.\n"));
  EXPECT_LT(exchanged, sys.find("=== generation 5.\n"));
}

// Two subpopulations, two identical generations (breeding copies), every
// report at detail 90.
TEST_F(LoopTest, ReportsHoldTheExactLinesOfEverySubpopulationAndTheTotal) {
  add_parameter("max_generations", "1", 3);
  // Two subpopulations need an interval; 10 lies beyond the last generation, so no exchange takes
  // place.
  add_parameter("multiple.exch_gen", "10", 3);
  make_set({{0, 1}, {2, 0}});
  run();

  // A chain of depth d has 2d + 1 nodes, and here its adjusted fitness is 1 / (nodes + 1). Depths
  // 0 and 1 give 0.5 and 0.25, mean 0.3750, with 1 and 3 nodes, mean 2.000. After the means of
  // nodes and depth come nodes and depth of the best, then of the worst.
  const std::string sub1 = "0.3750 0.5000 0.2500 2.000 0.500 1 0 3 1 ";
  const std::string sub2 = "0.3333 0.5000 0.1667 3.000 1.000 1 0 5 2 ";
  // Taken over all four individuals: nodes (1 + 3 + 5 + 1) / 4 = 2.500 and depth (0 + 1 + 2 + 0) /
  // 4 = 0.750.
  const std::string total = "0.3542 0.5000 0.1667 2.500 0.750 1 0 5 2 ";
  // Each line holds the generation, the subpopulation with 0 for the total, the figures of the
  // generation and those of the run so far. The last two are equal because breeding only copies.
  EXPECT_EQ(file("stt"), "0 1 " + sub1 + sub1 + "\n0 2 " + sub2 + sub2 + "\n0 0 " + total + total +
                             "\n" + "1 1 " + sub1 + sub1 + "\n1 2 " + sub2 + sub2 + "\n1 0 " +
                             total + total + "\n");

  const std::string gen = file("gen");
  // A search backwards from position 0 can match only there, so the file must begin with this
  // text.
  EXPECT_EQ(gen.rfind("=== GENERATION 0 ===\n"
                      "    subpopulation 1:\n"
                      "        generation:\n"
                      "            mean:   nodes: 2.000 (1-3); depth: 0.500 (0-1)\n",
                      0),
            0u);
  // The run figures count every generation so far: four individuals in two generations make 8
  // trees, and one subpopulation alone makes 4.
  EXPECT_NE(gen.find("    total population:\n"
                     "        generation:\n"
                     "            mean:   nodes: 2.500 (1-5); depth: 0.750 (0-2)\n"
                     "            best:   nodes: 1; depth: 0\n"
                     "            worst:  nodes: 5; depth: 2\n"
                     "        run:    (8 trees)\n"
                     "            mean:   nodes: 2.500 (1-5); depth: 0.750 (0-2)\n"
                     "            best:   nodes: 1; depth: 0\n"
                     "            worst:  nodes: 5; depth: 2\n"),
            std::string::npos);
  EXPECT_NE(gen.find("        run:   (4 trees)\n"), std::string::npos);

  EXPECT_NE(
      file("prg").find("=== GENERATION 1 ===\n"
                       "    subpopulation 1:\n"
                       "        generation stats:\n"
                       "            mean:   hits: 2.000 (1-3); standardized fitness: 0.3750\n"
                       "            best:   hits: 1; standardized fitness: 0.5000\n"
                       "            worst:  hits: 3; standardized fitness: 0.2500\n"
                       "        run stats:     (4 trees)\n"
                       "            mean:   hits: 2.000 (1-3); standardized fitness: 0.3750\n"
                       "            best:   hits: 1; standardized fitness: 0.5000; generation: 0\n"
                       "            worst:  hits: 3; standardized fitness: 0.2500; generation: 0\n"
                       "    subpopulation 2:\n"),
      std::string::npos);

  // The single leaf occurs in both subpopulations and again in generation 1 with the same fitness.
  // On such ties the first one found stays the best, hence generation 0 and subpopulation 1.
  const std::string best_lines =
      "              generation: 0\n"
      "           subpopulation: 1\n"
      "                   nodes: 1\n"
      "                   depth: 0\n"
      "                    hits: 1\n";
  const std::string top =
      "TOP INDIVIDUAL:\n\n"
      "\n\n-- #1 --\n"
      "                    hits: 1\n"
      "             raw fitness: 1.0000\n"
      "    standardized fitness: 1.0000\n"
      "        adjusted fitness: 0.5000\n";
  // The .bst file holds only the latest best, while .his gains an entry with the current
  // generation each time.
  EXPECT_EQ(file("bst"), "=== BEST-OF-RUN ===\n" + best_lines + top + "TREE:\n leaf\n");
  EXPECT_EQ(file("his"), "=== BEST-OF-RUN ===\n      current generation: 0\n" + best_lines + top +
                             "TREE:\n leaf\n" +
                             "=== BEST-OF-RUN ===\n      current generation: 1\n" + best_lines +
                             top + "TREE:\n leaf\n");
  EXPECT_EQ(testing::last_new_best, 0);
}

// The fatal settings end the run before the first generation with the
// message on the .sys stream.
struct fatal_case {
  const char* name;
  const char* value;  // null: absent
  int subpops;
  // Without the "FATAL ERROR: " in front and the line end, which the test adds.
  const char* message;
};

// Shown by what it stands for, in failure messages and case lists.
void PrintTo(const fatal_case& c, std::ostream* out) {
  *out << c.name << " = " << (c.value != nullptr ? c.value : "(absent)");
}

class LoopFatalTest : public LoopTest, public ::testing::WithParamInterface<fatal_case> {};

TEST_P(LoopFatalTest, EndsTheRunWithItsMessage) {
  const fatal_case& c = GetParam();
  // Valid values go in first and the case then replaces or removes one, so a single setting is
  // wrong in each run.
  add_parameter("max_generations", "2", 3);
  add_parameter("multiple.exch_gen", "1", 3);
  if (c.value != nullptr) {
    add_parameter(c.name, c.value, 3);
  } else {
    delete_parameter(c.name);
  }
  // Either way a subpopulation has two individuals, which is what makes output.bestn = 3 one too
  // many.
  if (c.subpops == 1) {
    make_set({{0, 1}});
  } else {
    make_set({{0, 1}, {0, 1}});
  }
  // The run ends in a child process, so this process carries on and can read the files that the
  // child left behind.
  EXPECT_EXIT(VORLO_AT_BOUNDARY(run()), ::testing::ExitedWithCode(1),
              "exiting due to fatal error.");
  EXPECT_NE(file("sys").find(std::string("FATAL ERROR: ") + c.message + "\n"), std::string::npos);
  // An empty file shows that the run ended before generation 0 was reported.
  EXPECT_EQ(file("stt"), "");
}

// The exchange interval is tested with two subpopulations because a single one does not need it,
// as the last test shows.
INSTANTIATE_TEST_SUITE_P(
    Settings, LoopFatalTest,
    ::testing::Values(
        fatal_case{"max_generations", nullptr, 1, "no value specified for \"max_generations\"."},
        fatal_case{"max_generations", "0", 1, "\"max_generations\" must be greater than zero."},
        fatal_case{"multiple.exch_gen", nullptr, 2,
                   "no value specified for \"multiple.exch_gen\"."},
        fatal_case{"multiple.exch_gen", "-3", 2,
                   "\"multiple.exch_gen\" must be greater than zero."},
        fatal_case{"output.stt_interval", "0", 1,
                   "\"output.stt_interval\" must be greater than zero."},
        fatal_case{"output.bestn", "3", 1,
                   "\"output.bestn\" is 3, larger than the 2 individuals of subpopulation 1."}),
    [](const auto& info) {
      // Parameter names contain dots and one value a minus sign, which test names may not, so the
      // text goes through case_name.
      return test_support::case_name(std::string(info.param.name) + " " +
                                     (info.param.value != nullptr ? info.param.value : "absent"));
    });

// SetUp has removed multiple.exch_gen and nothing adds it again, so the run must finish without
// it.
TEST_F(LoopTest, OneSubpopulationNeedsNoExchangeInterval) {
  add_parameter("max_generations", "1", 3);
  make_set({{0}});
  run();
  EXPECT_EQ(testing::end_of_generation_calls, 2);
}

}  // namespace
}  // namespace vorlo
