// Checkpoint files at unit level, with the test application's two trees,
// lazy function and constants: individuals and subpopulations read back
// exactly; a whole checkpoint read in a fresh child process restores the
// state so exactly that writing it again gives the same file; corrupted
// files are refused with a fatal error naming the section; the schedule and
// the file-name template.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/checkpoint/checkpoint.h"
#include "kernel/checkpoint/checkpoint_io.h"
#include "kernel/checkpoint/erc_section.h"
#include "kernel/checkpoint/population_section.h"
#include "kernel/evaluation/local_evaluation.h"
#include "kernel/population/population.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"
#include "kernel/report/stats.h"
#include "kernel/run/run.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"
#include "tests/checkpoint/checkpoint_test_app.h"
#include "tests/support/fatal_exit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/text.h"

namespace vorlo {
namespace {

run& suite_run();

// Test-side text handling uses the standard containers: none of it is the
// program's data.
using test_support::lines_of;
using test_support::literally;
using test_support::read_file;
using test_support::write_file;

// One run for the whole program; the checkpoints write its statistics and
// read theirs back into it.
run& suite_run() {
  // Built at the first call and kept to the end of the program, so every helper and test below
  // works on the same storage, layout and statistics.
  static run r;
  return r;
}

run_statistics& suite_statistics() { return suite_run().statistics; }

// The suite run's layout: the test application's sets and trees.
program_layout& layout() { return suite_run().layout; }

// The suite run's checkpoint of `set` at `generation`, written and read back.
bool write_checkpoint(int generation, const subpop_set* set, const char* name) {
  return checkpoint_write(
      {generation, layout(), *set, suite_statistics(), suite_run().storage.constants}, {}, name);
}
// Returns the generation stored in the file and hands the new subpopulation set over through
// *back.
int read_checkpoint(const char* name, subpop_set** back) {
  return checkpoint_read(name, layout(), back, suite_statistics(), suite_run().storage);
}

// Gives null for an unknown name, and append_node uses the result unchecked, so test trees may
// name only entries of set 0.
const function_def* entry(const char* name) {
  const function_set& set = layout().sets[0];
  for (int i = 0; i < set.size; ++i) {
    if (std::strcmp(set.entries[i].name, name) == 0) return &set.entries[i];
  }
  return nullptr;
}

// Appends the prefix-order tree named by `tokens` to space 0; "k" takes a
// constant from `constants` in turn.
void append_node(const std::vector<const char*>& tokens, std::size_t& at,
                 std::vector<erc_block*>& constants) {
  const function_def* f = entry(tokens[at++]);
  next_cell(suite_run().storage.spaces[0])->node = f;
  // A constant takes two cells, its node and then its block, but counts as one node. `constants`
  // must hold one block for each "k" in the tokens, since front() on an empty vector is undefined.
  if (f->kind == erc_terminal) {
    next_cell(suite_run().storage.spaces[0])->constant = constants.front();
    constants.erase(constants.begin());
    return;
  }
  for (int a = 0; a < f->arity; ++a) {
    // Each argument of a lazy function is preceded by a cell telling how many cells the argument
    // takes, so that it can be jumped over. The length is known only after the argument is
    // appended, so the cell is reserved first and filled afterwards by index. For x at index skip
    // + 1, used is skip + 2 and the value 1; for a "k" it is 2.
    if (f->kind == lazy_function) {
      int skip = next_cell_index(suite_run().storage.spaces[0]);
      append_node(tokens, at, constants);
      suite_run().storage.spaces[0].cells[skip].skip =
          suite_run().storage.spaces[0].used - skip - 1;
    } else {
      append_node(tokens, at, constants);
    }
  }
}

// Space 0 is scratch for one tree at a time: it is reset, filled in prefix order and then turned
// into t. The last step counts the references of the tree's constants, which free_population and
// erc_collect rely on later.
void make_tree(tree& t, std::vector<const char*> tokens, std::vector<erc_block*> constants = {}) {
  reset_space(suite_run().storage.spaces[0]);
  std::size_t at = 0;
  append_node(tokens, at, constants);
  tree_from_space(suite_run().storage.spaces[0], t);
  erc_ref_tree(t.cells, 1);
}

// The three values differ from one another, so fields swapped in the file would show. A raw value
// of 1/3 gives 1/9 and 0.75, the numbers IndividualLayout looks for.
void set_fitness(individual& ind, double raw, int hits) {
  ind.raw_fitness = raw;
  ind.standardized_fitness = raw / 3.0;
  ind.adjusted_fitness = 1.0 / (1.0 + raw);
  ind.hits = hits;
  ind.needs_evaluation = 0;
}

// Subpopulation i: individuals with shared and private constants, one not
// yet evaluated, one with a flag set.
population* make_subpopulation(int i) {
  // The trees below refer to shared four times, twice within one tree, and to own once.
  erc_block* shared = erc_new(suite_run().storage.constants, entry("k"));
  erc_block* own = erc_new(suite_run().storage.constants, entry("k"));
  population* pop = allocate_population(layout(), 4);
  make_tree(pop->individuals[0].trees[0], {"add", "x", "when", "k", "x"}, {shared});
  make_tree(pop->individuals[0].trees[1], {"k"}, {own});
  make_tree(pop->individuals[1].trees[0], {"x"});
  make_tree(pop->individuals[1].trees[1], {"when", "add", "k", "k", "x"}, {shared, shared});
  make_tree(pop->individuals[2].trees[0], {"add", "when", "x", "x", "x"});
  make_tree(pop->individuals[2].trees[1], {"x"});
  make_tree(pop->individuals[3].trees[0], {"k"}, {shared});
  make_tree(pop->individuals[3].trees[1], {"add", "x", "x"});
  set_fitness(pop->individuals[0], 1.0 + i, 3);
  set_fitness(pop->individuals[1], 1.0 / 3.0, 7);  // not exact in six decimals
  set_fitness(pop->individuals[3], 5.0 - i, 1);
  pop->individuals[3].flags = 1;
  pop->individuals[2].needs_evaluation = 1;
  // Individual 2 gets no fitness from set_fitness. While needs_evaluation is 1, the file holds no
  // fitness for it either.
  pop->individuals[2].raw_fitness = 0.0;
  pop->next = 4;
  return pop;
}

// The run statistics as a report leaves them: run_stats folded from one
// generation's records, the saved list holding only what they refer to.
void make_run_statistics(subpop_set& set) {
  // Individual 2 of each subpopulation is still unevaluated, and its fitness has to exist before
  // the statistics are computed from it.
  eval_context context(layout());
  for (int i = 0; i < set.subpop_count; ++i) {
    for (int j = 0; j < set.populations[i]->size; ++j) {
      individual& ind = set.populations[i]->individuals[j];
      if (ind.needs_evaluation) evaluate_individual(context, &ind);
    }
  }
  // Set before stats_init_run, and equal to the 2 given to allocate_stats_records below, so that
  // run and generation records keep equally many best individuals.
  add_parameter("output.bestn", "2", 0);
  run_statistics& statistics = suite_statistics();
  stats_init_run(statistics, layout(), set.subpop_count);
  // Record 0 is the total over all subpopulations and record i + 1 belongs to subpopulation i, so
  // three subpopulations need four records.
  int records = set.subpop_count + 1;
  stats_record* generation = allocate_stats_records(records, 2);
  for (int i = 0; i < set.subpop_count; ++i) {
    stats_compute(statistics, &generation[i + 1], set.populations[i], 0, i);
    stats_accumulate(&generation[0], &generation[i + 1]);
  }
  for (int i = 0; i < records; ++i) stats_accumulate(&statistics.run_stats[i], &generation[i]);
  // The generation's records go before the sweep. While they exist they still refer to saved
  // individuals, and the sweep would keep some that run_stats doesn't need.
  free_stats_records(generation, records);
  saved_sweep(statistics);
}

// Each subpopulation makes two constants of its own, so three subpopulations bring six.
subpop_set* make_subpop_set(int count) {
  subpop_set* set = allocate_subpop_set(count);
  for (int i = 0; i < count; ++i) set->populations[i] = make_subpopulation(i);
  return set;
}

// The statistics go first, while set can still give its count. The collection comes last:
// constants can be dropped only when no tree refers to them any more.
void release_run(subpop_set* set) {
  stats_free_run(suite_statistics(), set->subpop_count);
  free_subpop_set(set);
  erc_collect(suite_run().storage.constants);
}

// 120 words make 1210 characters: ten of 9, ninety of 10 and twenty of 11, each with its space.
// This tries a parameter value far longer than an ordinary line.
std::string long_value() {
  std::string v;
  for (int i = 0; i < 120; ++i) v += "segment" + std::to_string(i) + " ";
  return v;
}

// A file name of the running test's own, since ctest runs tests side by side.
std::string own_file(const std::string& name) {
  return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." + name;
}

class CheckpointFile : public ::testing::Test {
 protected:
  // The suite's run, its output held in memory: the checkpoints are written
  // and read without the report files.
  static void SetUpTestSuite() {
    run& r = suite_run();
    // CorruptedCheckpoint calls this set-up too, and the run must be opened only once in the
    // process.
    if (r.stage != run_stage::closed) return;
    use_application(testing::test_application);
    r.report_files = false;
    open_run(r, run_stage::programs);
    // A fixed seed, so that evaluation and constants come out the same in each run of the program.
    seed_random(run_random, 7);
  }

  // The files of a test go into a folder of its own, which goes with the test.
  void SetUp() override { ASSERT_EQ(chdir(folder_.path().c_str()), 0); }

  // Everything a child process does before reading a checkpoint: drop the
  // parent's run so that the pool holds only what the file brings.
  static void forget_run(subpop_set* set) {
    // Meant for child processes only, because the parent goes on using the set and the function
    // sets after the child has ended.
    release_run(set);
    free_function_sets(layout());
  }

  // SetUp makes this the working folder, so the bare file names from own_file end up here.
  test_support::scratch_folder folder_{"vorlo_checkpoint"};
};

// Splits a checkpoint into lines, with the time stamp dropped and the
// parameter entries (whose storage order a restart changes) sorted.
std::vector<std::string> comparable_lines(const std::string& text) {
  std::vector<std::string> lines = lines_of(text);
  if (lines.size() > 2) lines[2] = "checkpoint-written: (time)";
  auto first = std::find(lines.begin(), lines.end(), "section: parameter");
  auto last = std::find(lines.begin(), lines.end(), "section: erc");
  // The section header and the line after it stay in place, so a changed parameter count still
  // shows. Sorting works on single lines: a value of several lines is compared as loose lines, not
  // as one entry.
  if (first != lines.end() && last != lines.end()) std::sort(first + 2, last);
  return lines;
}

// The individuals are written after the constants, because their text names constants by the
// indexes that erc_write_section hands out. They are then read from the same stream and compared
// with the originals field by field.
TEST_F(CheckpointFile, SubpopulationReadsBackBitForBit) {
  population* pop = make_subpopulation(0);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  erc_indexes_by_block index = erc_write_section(suite_run().storage.constants, file);
  // Reading starts here, behind the constants section, which this test doesn't parse.
  long start = std::ftell(file);
  write_subpopulation(file, layout(), *pop, index);

  // The constants resolve to the blocks that were written.
  erc_blocks_by_index constants;
  constants.count = index.count;
  constants.blocks = static_cast<erc_block**>(mem_alloc(sizeof(erc_block*) * index.count));
  for (int k = 0; k < index.count; ++k) {
    // Turns the table round, from block to index into index to block. The entries need not be in
    // index order, so each goes to the slot its own index names.
    constants.blocks[index.entries[k].index] = const_cast<erc_block*>(index.entries[k].block);
  }
  std::fseek(file, start, SEEK_SET);
  checkpoint_reader reader;
  reader.file = file;
  reader.file_name = "memory";
  // Set by hand to 1048576, more than the text takes, as the real length plays no part in this
  // test.
  reader.file_size = 1 << 20;
  population* back = nullptr;
  {
    // The inner block ends the text reader's life before the table of constants it points to is
    // freed.
    tree_text_reader source(layout(), suite_run().storage.spaces[0], &constants);
    back = read_subpopulation(reader, source);
  }

  ASSERT_EQ(back->size, pop->size);
  EXPECT_EQ(back->next, pop->next);
  for (int j = 0; j < pop->size; ++j) {
    const individual& a = pop->individuals[j];
    const individual& b = back->individuals[j];
    EXPECT_EQ(b.needs_evaluation, a.needs_evaluation) << j;
    EXPECT_EQ(b.flags, a.flags) << j;
    for (int t = 0; t < layout().tree_count; ++t) {
      EXPECT_TRUE(same_cells(a.trees[t], b.trees[t])) << j << " " << t;
      EXPECT_EQ(b.trees[t].node_count, a.trees[t].node_count);
    }
    if (a.needs_evaluation == 0) {
      // Compared byte for byte: == would take 0.0 and -0.0 for equal. The 1/3 in individual 1
      // can't come back from six decimals, so it passes only if the exact value is stored as well.
      EXPECT_EQ(std::memcmp(&a.raw_fitness, &b.raw_fitness, sizeof(double)), 0) << j;
      EXPECT_EQ(std::memcmp(&a.standardized_fitness, &b.standardized_fitness, sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(&a.adjusted_fitness, &b.adjusted_fitness, sizeof(double)), 0);
      EXPECT_EQ(b.hits, a.hits);
    }
  }
  std::fclose(file);
  mem_free(constants.blocks);
  erc_free_indexes(index);
  // The reader leaves the counts to the erc section: add the copy's own.
  for (int j = 0; j < back->size; ++j) {
    for (int t = 0; t < layout().tree_count; ++t)
      erc_ref_tree(back->individuals[j].trees[t].cells, 1);
  }
  // Both populations refer to the same blocks. With the references added above, each takes back
  // its own, and the collection then finds the counts at zero.
  free_population(back);
  free_population(pop);
  erc_collect(suite_run().storage.constants);
}

TEST_F(CheckpointFile, IndividualLayout) {
  population* pop = make_subpopulation(0);
  std::FILE* file = std::tmpfile();
  erc_indexes_by_block index = erc_write_section(suite_run().storage.constants, file);
  long start = std::ftell(file);
  write_individual(file, layout(), pop->individuals[2], index);  // not evaluated
  write_individual(file, layout(), pop->individuals[1], index);
  std::string text(static_cast<std::size_t>(std::ftell(file) - start), '\0');
  // Besides moving to the start, this call is needed by the C library between writing to a stream
  // and reading from it.
  std::fseek(file, start, SEEK_SET);
  ASSERT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
  std::fclose(file);
  erc_free_indexes(index);

  // Two spaces between the node count and the first node; "when" has skip
  // cells, so cells and nodes differ.
  std::string unevaluated = "1 0 \n0 7 5  (add (when x x) x)\n1 1 1  x\n";
  // The first line has needs_evaluation 1, flags 0 and no fitness. Each tree line then gives tree
  // number, cells and nodes: 5 nodes and the 2 skip cells of "when" make 7 cells.
  EXPECT_EQ(text.substr(0, unevaluated.size()), unevaluated);
  std::string evaluated = text.substr(unevaluated.size());
  // After the six-decimal values and the 7 hits come the exact doubles in hex, lowest byte first:
  // 1/3 is 3fd5555555555555, which reads 555555555555d53f in the file.
  EXPECT_EQ(evaluated.substr(0, 49), "0 0 0.333333 0.111111 0.750000 7 555555555555d53f");
  free_population(pop);
  erc_collect(suite_run().storage.constants);
}

// Write, read in a fresh process, write again: the two files agree line for
// line apart from the time stamp and the order of the parameter entries.
TEST_F(CheckpointFile, ReadRestoresEverythingExactly) {
  for (int count : {1, 3}) {
    subpop_set* set = make_subpop_set(count);
    make_run_statistics(*set);
    add_parameter("multiple.subpops", count == 1 ? "1" : "3", 0);
    add_parameter("note", "a = b\nsecond line\n+starts with plus", 3);
    std::string value = long_value();
    add_parameter("long.value", value.c_str(), 3);
    testing::app_state_value = 41;
    // Moves the generator away from its seeded state, so a reader that only seeded it again would
    // be caught by next_draw.
    for (int i = 0; i < 5; ++i) random_double(run_random);
    const std::string first = own_file("first.ckp");
    const std::string second = own_file("second.ckp");
    // Both rounds use the same names. Without this, the file of the first round could stand in for
    // one that the second failed to write.
    std::remove(second.c_str());
    write_checkpoint(12, set, first.c_str());
    // Drawn after writing, so it is the first number a restored generator must give. The child
    // starts with this draw already made and can match it only by taking the state from the file.
    double next_draw = random_double(run_random);

    // The child changes the note and the application's value before reading, so that finding the
    // old ones proves they came from the file. It writes the second checkpoint before drawing,
    // since a draw would change the state written. Exit code 3 means a restored value differed.
    EXPECT_EXIT(VORLO_AT_BOUNDARY({
                  forget_run(set);
                  add_parameter("note", "replaced by the file", 3);
                  testing::app_state_value = 0;
                  subpop_set* back = nullptr;
                  int generation = read_checkpoint(first.c_str(), &back);
                  bool same = generation == 12 && back->subpop_count == count &&
                              testing::app_state_value == 41 &&
                              std::string(get_parameter("note")) ==
                                  "a = b\nsecond line\n+starts with plus" &&
                              std::string(get_parameter("long.value")) == value;
                  write_checkpoint(generation, back, second.c_str());
                  same = same && random_double(run_random) == next_draw;
                  std::exit(same ? 0 : 3);
                }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(comparable_lines(read_file(second)), comparable_lines(read_file(first))) << count;
    release_run(set);
  }
}

// A loaded constant that no tree refers to is collected at once, so a
// checkpoint written right after the restart is complete.
TEST_F(CheckpointFile, UnreferencedConstantIsDroppedOnRead) {
  subpop_set* set = make_subpop_set(1);
  make_run_statistics(*set);
  add_parameter("multiple.subpops", "1", 0);
  erc_new(suite_run().storage.constants, entry("k"));  // made and never stored: count 0
  const std::string name = own_file("first.ckp");
  const std::string again = own_file("again.ckp");
  write_checkpoint(3, set, name.c_str());
  // The constant made last stands first in the section: index 0, with reference count 0.
  EXPECT_NE(read_file(name).find("erc-count: 3\n0 0 "), std::string::npos);
  // Only the two constants that trees refer to may be in use after the read.
  EXPECT_EXIT(VORLO_AT_BOUNDARY({
                forget_run(set);
                subpop_set* back = nullptr;
                read_checkpoint(name.c_str(), &back);
                write_checkpoint(3, back, again.c_str());
                std::exit(suite_run().storage.constants.in_use == 2 ? 0 : 3);
              }),
              ::testing::ExitedWithCode(0), "");
  EXPECT_NE(read_file(again).find("erc-count: 2\n"), std::string::npos);
  release_run(set);
}

// Run totals beyond 2^31 (a long run of large trees) are stored and read
// back whole; a checkpoint of an earlier version, whose 32-bit totals had
// wrapped around to negative numbers, reads as the totals they stand for.
TEST_F(CheckpointFile, LargeTotalsReadBackWhole) {
  subpop_set* set = make_subpop_set(1);
  make_run_statistics(*set);
  add_parameter("multiple.subpops", "1", 0);
  // With one subpopulation there are two records, the total and its own.
  for (int i = 0; i < 2; ++i) {
    stats_record& r = suite_statistics().run_stats[i];
    r.count = 1000000000;
    // Keeps the maximum above the average: 4000000000 nodes in 1000000000 programs is 4 each,
    // below 7. The depths average 2.2, below 5.
    r.nodes_max = std::max(r.nodes_max, 7);
    r.nodes_total = 4000000000;
    r.depth_max = std::max(r.depth_max, 5);
    r.depth_total = 2200000000;
    r.hits_total = 3000000000;
  }
  const std::string name = own_file("large.ckp");
  const std::string wrapped = own_file("wrapped.ckp");
  const std::string again = own_file("again.ckp");
  write_checkpoint(3, set, name.c_str());
  std::string text = read_file(name);
  const std::string whole = "1000000000  ";
  ASSERT_NE(text.find(whole), std::string::npos);
  EXPECT_NE(text.find(" 4000000000 "), std::string::npos);
  EXPECT_NE(text.find(" 2200000000 "), std::string::npos);
  EXPECT_NE(text.find(" 3000000000 "), std::string::npos);
  std::string old = text;
  // The wrapped number is the total less 2^32: 4000000000 - 4294967296 = -294967296. The spaces in
  // the pattern keep it from matching part of a longer number, and its 12 characters are replaced
  // at every place it occurs.
  for (std::size_t at = 0; (at = old.find(" 4000000000 ", at)) != std::string::npos;)
    old.replace(at, 12, " -294967296 ");
  for (std::size_t at = 0; (at = old.find(" 2200000000 ", at)) != std::string::npos;)
    old.replace(at, 12, " -2094967296 ");
  for (std::size_t at = 0; (at = old.find(" 3000000000 ", at)) != std::string::npos;)
    old.replace(at, 12, " -1294967296 ");
  write_file(wrapped, old);
  EXPECT_EXIT(VORLO_AT_BOUNDARY({
                forget_run(set);
                subpop_set* back = nullptr;
                read_checkpoint(wrapped.c_str(), &back);
                write_checkpoint(3, back, again.c_str());
                std::exit(suite_statistics().run_stats[0].nodes_total == 4000000000 ? 0 : 3);
              }),
              ::testing::ExitedWithCode(0), "");
  // Compared with the text before the replacements: reading the wrapped totals and writing them
  // again must give the full numbers.
  EXPECT_EQ(comparable_lines(read_file(again)), comparable_lines(text));
  release_run(set);
}

struct corruption {
  const char* what;
  const char* find;     // text to change (first occurrence after `after`)
  const char* replace;  // its replacement
  const char* after;    // where the search starts
  // EXPECT_EXIT matches this as a regular expression, so a dot stands for any character and
  // special characters would need escaping.
  const char* message;  // expected in the fatal error
};

// Each case changes one thing in a sound checkpoint.
const corruption corruptions[] = {
    {"magic line with a carriage return", "vorlo1.0\n", "vorlo1.0\r\n", "",
     "is not a vorlo v1.0 checkpoint file"},
    {"bad hex digit in the generator state", "random-state: 472 ", "random-state: 472 g", "",
     "corrupted in global section"},
    {"wrong state size", "random-state: 472", "random-state: 470", "",
     "corrupted in global section"},
    {"generation not a number", "generation: ", "generation: x", "", "corrupted in global section"},
    {"section header changed", "section: erc", "section: erx", "", "corrupted in erc section"},
    {"parameter section without #", "\n#", "\n!", "parameter-count", "parameter section"},
    {"erc count too high", "erc-count: 2", "erc-count: 3", "", "FATAL ERROR: "},
    {"constant count changed", "\n0 2 ", "\n0 3 ", "erc-count", "corrupted in erc section"},
    {"subpopulation count", "subpop-count: 1", "subpop-count: 2", "",
     "corrupted in population section"},
    {"size too large", "size: 4", "size: 5", "", "corrupted in population section"},
    {"next beyond size", "next: 4", "next: 9", "", "corrupted in population section"},
    {"cell count altered", "\n0 8 5 ", "\n0 9 5 ", "next:", "corrupted in population section"},
    {"tree number altered", "\n1 2 1 ", "\n0 2 1 ", "next:", "corrupted in population section"},
    {"unknown primitive", "(add", "(sub", "next:", "FATAL ERROR: "},
    {"constant index outside the section", "k:0", "k:9", "next:", "FATAL ERROR: "},
    {"bad fitness hex", " 55555555", " 5555x555", "next:", "corrupted in population section"},
    {"application section", "app-state: 41\nsection: statistics",
     "app-state: 41\nsection: statistic", "", "corrupted in statistics section"},
    {"saved count too high", "saved-individual-count: ", "saved-individual-count: 9", "",
     "corrupted in statistics section"},
    {"saved refcount", "saved-individual-count: 2\n", "saved-individual-count: 2\n7", "",
     "corrupted in statistics section"},
    {"bestn position -1", "  0", "  -1", "saved-individual-count",
     "corrupted in statistics section"},
    {"bestn position outside the list", "  0", "  5", "saved-individual-count",
     "corrupted in statistics section"},
};

// The checkpoint is made once for the suite and kept as text. Each test damages a copy and has a
// child process read it, while the set stays alive in the parent so that every child has a run to
// forget.
class CorruptedCheckpoint : public CheckpointFile {
 protected:
  static std::string sound;
  static subpop_set* set;

  // Hides the base set-up, so it calls it first: the run must be open before subpopulations can be
  // made.
  static void SetUpTestSuite() {
    CheckpointFile::SetUpTestSuite();
    set = make_subpop_set(1);
    make_run_statistics(*set);
    add_parameter("multiple.subpops", "1", 0);
    testing::app_state_value = 41;
    // The suite is set up before any test has changed into its own folder, so the file gets a
    // short-lived one here. Its text is in memory before the folder goes.
    test_support::scratch_folder folder("vorlo_checkpoint");
    write_checkpoint(5, set, folder.file("sound.ckp").c_str());
    sound = read_file(folder.file("sound.ckp"));
  }

  static void expect_refused(const std::string& text, const char* message) {
    const std::string name = own_file("corrupted.ckp");
    write_file(name, text);
    // EXPECT_EXIT looks only at standard error, so standard output is sent there to bring the
    // message into view. If the read accepts the file, the child ends with 0 instead of 1 and the
    // test fails.
    EXPECT_EXIT(VORLO_AT_BOUNDARY({
                  dup2(STDERR_FILENO, STDOUT_FILENO);
                  forget_run(set);
                  subpop_set* back = nullptr;
                  read_checkpoint(name.c_str(), &back);
                  std::exit(0);
                }),
                ::testing::ExitedWithCode(1), message);
  }
};

std::string CorruptedCheckpoint::sound;
subpop_set* CorruptedCheckpoint::set = nullptr;

// The counterpart of the tests below: the unchanged text is accepted with its generation 5, so
// their refusals come from the change made.
TEST_F(CorruptedCheckpoint, SoundFileIsRead) {
  const std::string name = own_file("sound.ckp");
  write_file(name, sound);
  EXPECT_EXIT(VORLO_AT_BOUNDARY({
                forget_run(set);
                subpop_set* back = nullptr;
                std::exit(read_checkpoint(name.c_str(), &back) == 5 ? 0 : 3);
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(CorruptedCheckpoint, EveryChangeIsRefused) {
  for (const corruption& c : corruptions) {
    SCOPED_TRACE(c.what);
    // The search starts at a landmark because short patterns such as "  0" also occur earlier in
    // the file.
    std::size_t from = sound.find(c.after);
    ASSERT_NE(from, std::string::npos);
    std::size_t at = sound.find(c.find, from);
    // Stops the test when the pattern no longer occurs, for instance after a change of format,
    // since replace would throw for this position.
    ASSERT_NE(at, std::string::npos);
    std::string text = sound;
    text.replace(at, std::strlen(c.find), c.replace);
    expect_refused(text, c.message);
  }
}

// A constant's value in hex must agree with its text on the same line.
TEST_F(CorruptedCheckpoint, ChangedConstantValueIsRefused) {
  std::size_t line = sound.find('\n', sound.find("erc-count: ")) + 1;
  // Passes the first two fields of the first constant's line, index and reference count, and lands
  // on the first digit of its value.
  std::size_t value = sound.find(' ', sound.find(' ', line) + 1) + 1;
  std::string text = sound;
  // The new digit is still valid hex, so only the comparison with the text can refuse it.
  text[value] = text[value] == '0' ? '1' : '0';
  expect_refused(text, "corrupted in erc section");
}

TEST_F(CorruptedCheckpoint, TruncatedAnywhereIsRefused) {
  // About 40 cuts spread over the file, starting with an empty one. The step is at least 1, so the
  // loop moves on even for a very short text.
  for (std::size_t cut = 0; cut < sound.size();
       cut += std::max<std::size_t>(1, sound.size() / 40)) {
    SCOPED_TRACE(cut);
    expect_refused(sound.substr(0, cut), "FATAL ERROR: ");
  }
  // The end has to be exact: one character too few and one too many are both refused in the last
  // section.
  expect_refused(sound.substr(0, sound.size() - 1), "corrupted in statistics section");
  expect_refused(sound + "x", "corrupted in statistics section");
}

TEST_F(CorruptedCheckpoint, MissingFileIsFatal) {
  EXPECT_EXIT(VORLO_AT_BOUNDARY({
                dup2(STDERR_FILENO, STDOUT_FILENO);
                subpop_set* back = nullptr;
                read_checkpoint("no_such_file.ckp", &back);
              }),
              ::testing::ExitedWithCode(1), "couldn't read checkpoint \"no_such_file.ckp\".");
}

TEST_F(CheckpointFile, UnwritableFileIsSkipped) {
  subpop_set* set = make_subpop_set(1);
  make_run_statistics(*set);
  write_checkpoint(1, set, "no_such_folder/gp000001.ckp");  // an error, the run goes on
  // A complete file replaces an older one of the same name; no temporary stays.
  const std::string name = own_file("replaced.ckp");
  write_file(name, "old");
  write_checkpoint(1, set, name.c_str());
  // The first 9 characters are the magic line, which shows that the new checkpoint took the place
  // of "old".
  EXPECT_EQ(read_file(name).substr(0, 9), "vorlo1.0\n");
  // SetUp made the scratch folder the working folder, so this goes through all files the test has
  // left. No name may begin with the checkpoint's name followed by ".tmp".
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_NE(entry.path().filename().string().rfind(name + ".tmp", 0), 0u) << entry.path();
  release_run(set);
}

// In these cases a negative interval is never due, not even at the last generation, and 0 is due
// only there. A positive interval is due at its multiples and at the last generation. The starting
// generation is not due by its interval: 10 from start 10 with interval 5 is due only when it is
// also the last.
TEST(CheckpointSchedule, IntervalsAndLastGeneration) {
  struct {
    int generation, start, interval;
    bool last, due;
  } cases[] = {
      {5, 0, -1, true, false},   {12, 0, -1, false, false}, {1, 0, 0, true, true},
      {4, 0, 0, false, false},   {0, 0, 5, false, false},   {5, 0, 5, false, true},
      {10, 0, 5, false, true},   {11, 0, 5, false, false},  {12, 0, 5, true, true},
      {10, 10, 5, false, false}, {15, 10, 5, false, true},  {10, 10, 5, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkpoint_due(c.generation, c.start, c.interval, c.last), c.due)
        << c.generation << " " << c.start << " " << c.interval;
  }
}

TEST(CheckpointNames, TemplateFormatsTheGeneration) {
  EXPECT_EQ(std::string(checkpoint_file_name("gp%06d.ckp", 12).c_str()), "gp000012.ckp");
  EXPECT_EQ(std::string(checkpoint_file_name("run-%d", 7).c_str()), "run-7");
  EXPECT_EQ(std::string(checkpoint_file_name("fixed.ckp", 7).c_str()), "fixed.ckp");
  EXPECT_EQ(std::string(checkpoint_file_name("100%% gen %-4d.", 3).c_str()), "100% gen 3   .");
  // The result has 301 characters: formatting a name cuts nothing off, even where it is too long
  // for a file. Refusing such names is left to checkpoint_check_name_template.
  std::string long_name(300, 'a');
  EXPECT_EQ(std::string(checkpoint_file_name((long_name + "%d").c_str(), 5).c_str()),
            long_name + "5");
  // Generation 999999 fills the six digits, so the name is exactly NAME_MAX long and just fits.
  const std::string longest_name = std::string(NAME_MAX - 6, 'a') + "%06d";
  for (const std::string good : {"gp%06d.ckp", "plain", "%%d", "%+5i", "x%.3u", "run/gp%d",
                                 "%0250d", longest_name.c_str()}) {
    // A template that is refused ends the process, so coming back from the call is the whole test.
    checkpoint_check_name_template(good.c_str(), 999999);  // returns
  }
}

TEST(CheckpointNames, BadTemplatesAreFatal) {
  // The same template as the longest good one above, but generation 1000000 needs seven digits:
  // with a NAME_MAX of 255, 249 + 7 gives 256.
  const std::string long_file_name = std::string(NAME_MAX - 6, 'a') + "%06d";
  const std::string long_path = std::string(PATH_MAX, 'a') + "/%d";
  const struct {
    std::string name_template;
    const char* message;
  } cases[] = {
      {"gp%s.ckp", "must hold at most one integer conversion"},
      {"%d%d", "must hold at most one integer conversion"},
      {"%ld", "must hold at most one integer conversion"},
      {"%*d", "must hold at most one integer conversion"},
      {"gp%", "must hold at most one integer conversion"},
      {"%n", "must hold at most one integer conversion"},
      {"%f", "must hold at most one integer conversion"},
      {"", "is empty"},
      {"gp%2000000000d.ckp", "cannot name a file: its field of %2000000000d is wider than"},
      {"gp%.99999999999999999999d.ckp", "cannot name a file: its field of"},
      {"gp%05000d.ckp", "cannot name a file: its field of %05000d is wider than"},
      {"%.0d", "cannot name a file: for generation 0 it gives \"\", which names no file."},
      {"run%d/", "which names no file"},
      {long_file_name, "for generation 1000000 it gives a name of 256 characters, beyond the 255"},
      {"%0300d", "a name of 300 characters"},
      {long_path, "a path of"},
  };
  for (const auto& c : cases) {
    // Templates and messages contain characters such as * and ( that have a meaning in a regular
    // expression, so both parts go through literally. The parameter's name has to come before the
    // message in the output.
    EXPECT_EXIT(VORLO_AT_BOUNDARY({
                  dup2(STDERR_FILENO, STDOUT_FILENO);
                  checkpoint_check_name_template(c.name_template.c_str(), 1000000);
                  std::exit(0);
                }),
                ::testing::ExitedWithCode(1),
                literally("\"checkpoint.filename\"") + ".*" + literally(c.message))
        << c.name_template;
  }
}

}  // namespace
}  // namespace vorlo
