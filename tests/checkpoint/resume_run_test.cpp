// Black-box runs of the program: a run resumed from one of its checkpoints
// continues exactly as the uninterrupted run did (same report lines from the
// checkpoint's generation on, same later checkpoints apart from the time
// stamp and the order of the parameter entries), with one and with several
// subpopulations, also when resumed twice; a corrupted checkpoint is refused
// with status 1 and a fatal error, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace {

namespace fs = std::filesystem;

using vorlo::test_support::lines_of;
using vorlo::test_support::read_file;
using vorlo::test_support::run_in_folder;
using vorlo::test_support::write_file;

struct run_result {
  int status;  // exit status, or -1 when the program did not exit normally
  std::string output;
};

// Runs the program (the ant, or `binary`) in `folder` (created empty when
// `fresh`).
run_result run_vorlo(const fs::path& folder, const std::string& arguments, bool fresh = true,
                     const char* binary = VORLO_BINARY) {
  if (fresh) {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  int status = run_in_folder(folder.string(), binary, arguments);
  return {status, read_file(folder / "stdout.txt")};
}

const std::string trail = VORLO_SOURCE_DIR "/examples/ant/santafe.trl";

const std::string one_population =
    "pop_size = 60\n"
    "max_generations = 7\n"
    "breed_phases = 2\n"
    "breed[1].operator = crossover, select=fitness\n"
    "breed[1].rate = 0.9\n"
    "breed[2].operator = reproduction, select=fitness\n"
    "breed[2].rate = 0.1\n"
    "app.maxtime = 400\n"
    "checkpoint.interval = 2\n"
    "output.detail = 90\n"
    "output.bestn = 3\n"
    "app.trail = " +
    trail + "\n";

const std::string islands =
    "multiple.subpops = 3\n"
    "pop_size = 40\n"
    "max_generations = 7\n"
    "breed_phases = 3\n"
    "breed[1].operator = crossover, select=(tournament, size=4)\n"
    "breed[1].rate = 0.7\n"
    "breed[2].operator = mutation, select=fitness_overselect\n"
    "breed[2].rate = 0.2\n"
    "breed[3].operator = reproduction, select=(tournament, size=2)\n"
    "breed[3].rate = 0.1\n"
    "multiple.exch_gen = 2\n"
    "multiple.exchanges = 3\n"
    "exch[1].from = 1\nexch[1].fromselect = best\nexch[1].to = 2\nexch[1].toselect = worst\n"
    "exch[1].count = 3\n"
    "exch[2].from = 2\nexch[2].fromselect = best\nexch[2].to = 3\nexch[2].toselect = worst\n"
    "exch[2].count = 3\n"
    "exch[3].from = 3\nexch[3].fromselect = random\nexch[3].to = 1\nexch[3].toselect = worst\n"
    "exch[3].count = 2\n"
    "app.maxtime = 400\n"
    "checkpoint.interval = 2\n"
    "output.detail = 90\n"
    "output.bestn = 2\n"
    "app.trail = " +
    trail + "\n";

// For the test application with constants and two trees.
const std::string constants_islands =
    "multiple.subpops = 2\n"
    "pop_size = 50\n"
    "max_generations = 6\n"
    "init.depth = 2-4\n"
    "max_depth = 8\n"
    "breed_phases = 3\n"
    "breed[1].operator = crossover, select=(tournament, size=3)\n"
    "breed[1].rate = 0.6\n"
    "breed[2].operator = mutation, select=fitness\n"
    "breed[2].rate = 0.3\n"
    "breed[3].operator = reproduction, select=best\n"
    "breed[3].rate = 0.1\n"
    "multiple.exch_gen = 3\n"
    "multiple.exchanges = 2\n"
    "exch[1].from = 1\nexch[1].fromselect = best\nexch[1].to = 2\nexch[1].toselect = worst\n"
    "exch[1].count = 4\n"
    "exch[2].from = 2\nexch[2].fromselect = best\nexch[2].to = 1\nexch[2].toselect = random\n"
    "exch[2].count = 4\n"
    "checkpoint.interval = 1\n"
    "output.detail = 90\n"
    "output.bestn = 4\n";

// A report file of a resumed run: the lines it shares with the start of the
// full run's file (what the application writes at set-up), then exactly the
// last lines of the full run's file.
void expect_continues(const std::string& full_text, const std::string& resumed_text,
                      const char* what) {
  std::vector<std::string> full = lines_of(full_text);
  std::vector<std::string> resumed = lines_of(resumed_text);
  std::size_t shared = 0;
  while (shared < full.size() && shared < resumed.size() && full[shared] == resumed[shared])
    ++shared;
  std::size_t rest = resumed.size() - shared;
  ASSERT_LE(rest, full.size()) << what;
  std::vector<std::string> tail(full.end() - static_cast<std::ptrdiff_t>(rest), full.end());
  EXPECT_EQ(std::vector<std::string>(resumed.begin() + static_cast<std::ptrdiff_t>(shared),
                                     resumed.end()),
            tail)
      << what;
}

// The run log from a generation's header to the closing statistics, without
// the timings.
std::vector<std::string> log_from(const std::string& text, int generation) {
  std::vector<std::string> all = lines_of(text);
  std::string header = "=== generation " + std::to_string(generation) + ".";
  auto from = std::find(all.begin(), all.end(), header);
  std::vector<std::string> kept;
  for (auto it = from; it != all.end() && *it != "SYSTEM STATISTICS"; ++it) {
    if (it->find(" wall)") == std::string::npos) kept.push_back(*it);
  }
  return kept;
}

// A checkpoint without its time stamp, with the parameter entries sorted.
std::vector<std::string> comparable_checkpoint(const std::string& text) {
  std::vector<std::string> lines = lines_of(text);
  if (lines.size() < 3) return lines;
  lines[2] = "checkpoint-written:";
  auto first = std::find(lines.begin(), lines.end(), "section: parameter");
  auto last = std::find(lines.begin(), lines.end(), "section: erc");
  if (first != lines.end() && last != lines.end()) std::sort(first + 2, last);
  return lines;
}

std::string checkpoint_name(int generation) {
  char name[32];
  std::snprintf(name, sizeof name, "gp%06d.ckp", generation);
  return name;
}

void expect_same_run_from(const fs::path& full, const fs::path& resumed, int generation,
                          int last_generation) {
  SCOPED_TRACE("resumed from generation " + std::to_string(generation));
  for (const char* extension : {"stt", "gen", "prg", "his"}) {
    expect_continues(read_file(full / (std::string("vorlo.") + extension)),
                     read_file(resumed / (std::string("vorlo.") + extension)), extension);
  }
  EXPECT_EQ(read_file(resumed / "vorlo.bst"), read_file(full / "vorlo.bst"));
  EXPECT_EQ(log_from(read_file(resumed / "vorlo.sys"), generation + 1),
            log_from(read_file(full / "vorlo.sys"), generation + 1));
  // The resumed generation is neither evaluated nor checkpointed again.
  std::vector<std::string> log = lines_of(read_file(resumed / "vorlo.sys"));
  auto header =
      std::find(log.begin(), log.end(), "=== generation " + std::to_string(generation) + ".");
  ASSERT_NE(header, log.end());
  EXPECT_EQ(header[1].find("    evaluation complete."), std::string::npos) << header[1];
  if (generation < last_generation) {
    EXPECT_FALSE(fs::exists(resumed / checkpoint_name(generation)));
  }
  for (int g = generation + 1; g <= last_generation; ++g) {
    if (!fs::exists(full / checkpoint_name(g))) continue;
    EXPECT_EQ(comparable_checkpoint(read_file(resumed / checkpoint_name(g))),
              comparable_checkpoint(read_file(full / checkpoint_name(g))))
        << checkpoint_name(g);
  }
}

class ResumedRun : public ::testing::Test {
 protected:
  // The runs of a test go below a folder of its own, which goes with the test.
  void SetUp() override { fs::current_path(folder_.path()); }

  // A folder of the running test's own, since ctest runs tests side by side.
  static fs::path own_folder(const std::string& name) {
    return fs::current_path() /
           (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." +
            name);
  }

  // An empty folder holding the parameter file run.params.
  static fs::path prepared_folder(const std::string& name, const std::string& params) {
    fs::path folder = own_folder(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    write_file((folder / "run.params").string(), params);
    return folder;
  }

  // The uninterrupted run of `params` with `seed` in folder `name`.
  static fs::path full_run(const std::string& name, const std::string& params, int seed,
                           const char* binary = VORLO_BINARY) {
    fs::path folder = prepared_folder(name, params);
    run_result r =
        run_vorlo(folder, "-f run.params -p random_seed=" + std::to_string(seed), false, binary);
    EXPECT_EQ(r.status, 0) << r.output;
    return folder;
  }

  // Resumes from `checkpoint` in folder `name`, then resumes the resumed run
  // once more from its own last checkpoint: every checkpoint a resumed run
  // writes must read back.
  static fs::path resume(const std::string& name, const fs::path& checkpoint,
                         const char* binary = VORLO_BINARY, const std::string& options = "") {
    fs::path folder = own_folder(name);
    run_result r = run_vorlo(folder, "-c '" + checkpoint.string() + "' " + options, true, binary);
    EXPECT_EQ(r.status, 0) << r.output;
    fs::path last;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const fs::path& file = entry.path();
      if (file.extension() == ".ckp" && (last.empty() || file.filename() > last.filename()))
        last = file;
    }
    if (!last.empty()) {
      run_result again =
          run_vorlo(own_folder(name + ".again"), "-q -c '" + last.string() + "'", true, binary);
      EXPECT_EQ(again.status, 0) << last << "\n" << again.output;
    }
    return folder;
  }

  vorlo::test_support::scratch_folder folder_{"vorlo_resume"};
};

// An ant checkpoint line by line: the ant has one tree and no constants.
TEST_F(ResumedRun, LayoutOfAnAntCheckpoint) {
  fs::path full = full_run("layout", one_population, 1);
  std::vector<std::string> lines = lines_of(read_file(full / checkpoint_name(4)));
  std::size_t at = 0;
  auto next_is = [&](const std::string& pattern) {
    ASSERT_LT(at, lines.size()) << pattern;
    EXPECT_TRUE(std::regex_match(lines[at], std::regex(pattern))) << at << ": " << lines[at];
    ++at;
  };
  const std::string number = "-?[0-9]+";
  const std::string decimal = "-?[0-9]+\\.[0-9]{6}";
  const std::string hex = "[0-9a-f]{16}";
  const std::string individual =
      "0 0 " + decimal + " " + decimal + " " + decimal + " [0-9]+ " + hex + " " + hex + " " + hex;
  const std::string tree_line = "0 [0-9]+ [0-9]+  [ ()a-z0-9-]+";
  next_is("vorlo1\\.0");
  next_is("id: vorlo v1\\.0 checkpoint file");
  next_is(
      "checkpoint-written: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] "
      "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}");
  next_is("section: global");
  next_is("generation: 4");
  next_is("random-state: 472 [0-9a-f]{944}");
  next_is("section: parameter");
  ASSERT_LT(at, lines.size());
  int parameters = std::stoi(lines[at].substr(lines[at].find(' ') + 1));
  next_is("parameter-count: [0-9]+");
  for (int i = 0; i < parameters; ++i) next_is("#[^ ]+ = .*");
  for (const char* line : {"section: erc", "erc-count: 0", "section: population", "subpop-count: 1",
                           "subpop: 0", "size: 60", "next: 60"}) {
    next_is(line);
  }
  for (int i = 0; i < 60; ++i) {
    next_is(individual);
    next_is(tree_line);
  }
  next_is("section: application");
  next_is("section: statistics");
  ASSERT_LT(at, lines.size());
  int saved = std::stoi(lines[at].substr(lines[at].find(' ') + 1));
  next_is("saved-individual-count: [0-9]+");
  for (int i = 0; i < saved; ++i) {
    next_is("[0-9]+ " + individual);
    next_is(tree_line);
  }
  const std::string five = number + " " + number + " " + number + " " + number + " " + number;
  for (int record = 0; record < 2; ++record) {
    next_is(number + "  " + five + "  " + five + "  " + five);
    next_is(hex + " " + hex + " " + hex + " " + decimal + " " + decimal + " " + decimal);
    next_is("[0-4] [0-4] 0 0 3  [0-9]+ [0-9]+ [0-9]+");
  }
  EXPECT_EQ(at, lines.size());
}

TEST_F(ResumedRun, OnePopulationFromEveryCheckpoint) {
  for (int seed : {1, 29}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    fs::path full = full_run("single_full", one_population, seed);
    for (int g : {2, 4, 6}) {
      fs::path resumed = resume("single_from_" + std::to_string(g), full / checkpoint_name(g));
      expect_same_run_from(full, resumed, g, 7);
    }
  }
}

TEST_F(ResumedRun, SeveralSubpopulationsWithExchanges) {
  // Generation 4's checkpoint is written just before an exchange.
  fs::path full = full_run("islands_full", islands, 5);
  for (int g : {2, 4}) {
    fs::path resumed = resume("islands_from_" + std::to_string(g), full / checkpoint_name(g));
    expect_same_run_from(full, resumed, g, 7);
  }
}

TEST_F(ResumedRun, ConstantsAndSeveralTrees) {
  fs::path full = full_run("constants_full", constants_islands, 11, VORLO_CONSTANTS_BINARY);
  ASSERT_NE(read_file(full / checkpoint_name(3)).find(" (add"), std::string::npos);
  ASSERT_NE(read_file(full / checkpoint_name(3)).find(" k:"), std::string::npos);
  for (int g : {1, 3, 5}) {
    fs::path resumed = resume("constants_from_" + std::to_string(g), full / checkpoint_name(g),
                              VORLO_CONSTANTS_BINARY);
    expect_same_run_from(full, resumed, g, 6);
  }
}

TEST_F(ResumedRun, ResumedTwice) {
  fs::path full = full_run("twice_full", islands, 3);
  fs::path first = resume("twice_first", full / checkpoint_name(2));
  fs::path second = resume("twice_second", first / checkpoint_name(4));
  expect_same_run_from(full, second, 4, 7);
}

// The folder of the full run as a run killed right after the checkpoint of
// `generation` left it: its report files, its log and that checkpoint.
fs::path killed_copy(const fs::path& full, const fs::path& folder, int generation) {
  fs::remove_all(folder);
  fs::copy(full, folder);
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 12 && name.rfind("gp", 0) == 0 && name > checkpoint_name(generation))
      fs::remove(entry.path());
  }
  return folder;
}

const char* const report_files[] = {"vorlo.stt", "vorlo.his", "vorlo.gen", "vorlo.prg",
                                    "vorlo.bst"};

// Resumed where it ran, from any of its checkpoints (the last one too), a run
// ends with the report files of the uninterrupted run, byte for byte; its
// run log holds both logs.
TEST_F(ResumedRun, ResumedInPlaceEndsWithTheFilesOfTheUninterruptedRun) {
  for (const std::string* params : {&one_population, &islands}) {
    fs::path full = full_run("in_place_full", *params, 9);
    for (int g : {2, 4, 6, 7}) {
      SCOPED_TRACE("resumed from generation " + std::to_string(g));
      fs::path folder = killed_copy(full, own_folder("in_place"), g);
      // The report lines of the generations after g that the killed run
      // wrote before it was killed are written again.
      run_result r = run_vorlo(folder, "-c " + checkpoint_name(g), false);
      ASSERT_EQ(r.status, 0) << r.output;
      for (const char* file : report_files) {
        EXPECT_EQ(read_file(folder / file), read_file(full / file)) << file;
      }
      const std::string log = read_file(folder / "vorlo.sys");
      EXPECT_EQ(log.substr(0, read_file(full / "vorlo.sys").size()), read_file(full / "vorlo.sys"));
      EXPECT_NE(log.find("    continuing \"vorlo.his\" after generation " + std::to_string(g)),
                std::string::npos);
      for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("vorlo.his."), std::string::npos);
    }
  }
}

// Report files of another run under the same base name do not hold the
// checkpoint's generation: they are kept under new names, untouched, and the
// resumed run starts its own as in a fresh folder.
TEST_F(ResumedRun, FilesOfAnotherRunAreKeptUnderNewNames) {
  fs::path full = full_run("other_full", one_population, 3);
  fs::path other = full_run("other_run", one_population, 4);
  fs::path folder = own_folder("other_resumed");
  fs::remove_all(folder);
  fs::copy(other, folder);
  fs::path fresh = resume("other_fresh", full / checkpoint_name(4));
  run_result r = run_vorlo(folder, "-c '" + (full / checkpoint_name(4)).string() + "'", false);
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* file : report_files) {
    const std::string name = file;
    EXPECT_EQ(read_file(folder / (name + ".1")), read_file(other / file)) << file;
    EXPECT_EQ(read_file(folder / file), read_file(fresh / file)) << file;
  }
  EXPECT_NE(r.output.find("WARNING: \"vorlo.his\" does not hold generation 4 of this run; it is "
                          "kept as \"vorlo.his.1\" and a new one is started.\n"),
            std::string::npos)
      << r.output;
}

// The subpopulation count and the function sets are fixed by the
// checkpoint: options after it that change them are ignored with a warning
// naming the setting and both values, and the run goes on as it was.
TEST_F(ResumedRun, SettingsTheCheckpointFixesKeepItsValues) {
  fs::path full = full_run("fixed_full", islands, 5);
  fs::path resumed = resume("fixed_resumed", full / checkpoint_name(2), VORLO_BINARY,
                            "-p multiple.subpops=2 -p app.use_move=0 -p app.use_progn4=no");
  const std::string log = read_file(resumed / "stdout.txt");
  EXPECT_NE(log.find("WARNING: \"multiple.subpops\" is fixed by the checkpoint \"" +
                     (full / checkpoint_name(2)).string() +
                     "\": it stays \"3\"; the value \"2\" given after it is ignored.\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("WARNING: \"app.use_move\" is fixed by the checkpoint"), std::string::npos);
  // "no" says what the checkpoint's "0" says.
  EXPECT_EQ(log.find("WARNING: \"app.use_progn4\""), std::string::npos);
  expect_same_run_from(full, resumed, 2, 7);
}

TEST_F(ResumedRun, CheckpointAtTheLastGenerationResumesToTheEnd) {
  fs::path full = full_run("last_full", one_population, 2);
  // Resuming from the last generation's checkpoint breeds nothing and writes
  // that checkpoint again, unchanged.
  fs::path resumed = resume("last_resumed", full / checkpoint_name(7));
  EXPECT_EQ(comparable_checkpoint(read_file(resumed / checkpoint_name(7))),
            comparable_checkpoint(read_file(full / checkpoint_name(7))));
}

// Trees loaded 9,000 levels deep grow past 12,000 levels by crossover
// without a depth limit; every checkpoint of the run reads back.
TEST_F(ResumedRun, CheckpointsOfVeryDeepTreesReadBack) {
  std::string trees;
  for (int i = 0; i < 10; ++i) {
    const int depth = 9000 + i;
    std::string nots;
    for (int d = 0; d < depth; ++d) nots += "(not ";
    trees += "(if " + nots + "food-ahead" + std::string(depth, ')') + " move left)\n";
  }
  fs::path folder = prepared_folder(
      "deep",
      "pop_size = 10\nmax_generations = 3\ninit.method = load\n"
      "tree-replace[0] = deep.trees\nbreed_phases = 1\n"
      "breed[1].operator = crossover, select=fitness, internal=1\nbreed[1].rate = 1\n"
      "checkpoint.interval = 1\napp.trail = " +
          trail + "\n");
  write_file((folder / "deep.trees").string(), trees);
  run_result r = run_vorlo(folder, "-q -f run.params -p random_seed=3", false);
  ASSERT_EQ(r.status, 0) << r.output;
  // The trees are chains of "not", so nodes and levels go together.
  int largest = 0;
  for (const std::string& line : lines_of(read_file(folder / checkpoint_name(3)))) {
    int number = 0, cells = 0, nodes = 0;
    if (std::sscanf(line.c_str(), "%d %d %d  (", &number, &cells, &nodes) == 3)
      largest = std::max(largest, nodes);
  }
  EXPECT_GT(largest, 10010);
  for (int g = 1; g <= 3; ++g) {
    r = run_vorlo(folder, "-q -c " + checkpoint_name(g) + " -p max_generations=3", false);
    EXPECT_EQ(r.status, 0) << checkpoint_name(g) << read_file(folder / "vorlo.sys");
  }
}

TEST_F(ResumedRun, CompressionIsNotAvailable) {
  fs::path folder = prepared_folder("compress", one_population);
  run_result r =
      run_vorlo(folder, "-f run.params -p checkpoint.compress=0 -p max_generations=1", false);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("    population checkpointed: \"gp000001.ckp\".\n"
                          "    checkpoint compression unavailable.\n"),
            std::string::npos);
  EXPECT_EQ(read_file(folder / "gp000001.ckp").substr(0, 9), "vorlo1.0\n");
}

TEST_F(ResumedRun, BadNameTemplateStopsBeforeTheFirstGeneration) {
  fs::path folder = prepared_folder("bad_template", one_population);
  run_result r = run_vorlo(folder, "-f run.params -p checkpoint.filename=gp%s.ckp", false);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("FATAL ERROR: \"checkpoint.filename\""), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("=== generation 0."), std::string::npos);
}

class CorruptedRunCheckpoint : public ResumedRun {
 protected:
  static fs::path refused_folder() { return own_folder("refused"); }

  static std::string sound_checkpoint() {
    static std::string text;
    if (text.empty()) {
      std::string params = one_population;
      params += "pop_size = 15\nmax_generations = 3\n";
      fs::path full = full_run("corrupted_source", params, 4);
      text = read_file(full / checkpoint_name(2));
    }
    return text;
  }

  static run_result resume_from(const std::string& text) {
    fs::path folder = refused_folder();
    fs::remove_all(folder);
    fs::create_directories(folder);
    write_file((folder / "bad.ckp").string(), text);
    return run_vorlo(folder, "-c bad.ckp", false);
  }

  static void expect_refused(const std::string& text, const std::string& what) {
    run_result r = resume_from(text);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_NE(r.output.find("FATAL ERROR: "), std::string::npos) << what;
  }
};

TEST_F(CorruptedRunCheckpoint, TruncatedAtManyOffsets) {
  std::string sound = sound_checkpoint();
  ASSERT_EQ(resume_from(sound).status, 0);
  for (std::size_t cut = 0; cut < sound.size(); cut += sound.size() / 60 + 1) {
    expect_refused(sound.substr(0, cut), "cut at " + std::to_string(cut));
  }
  expect_refused(sound.substr(0, sound.size() - 1), "last newline cut");
}

TEST_F(CorruptedRunCheckpoint, FlippedBytes) {
  std::string sound = sound_checkpoint();
  // Every byte of the population and statistics sections carries meaning.
  std::size_t population = sound.find("section: population\n");
  ASSERT_NE(population, std::string::npos);
  std::size_t application = sound.find("section: application\n");
  for (std::size_t at = population; at < sound.size(); at += (sound.size() - population) / 40 + 1) {
    if (at >= application && at < application + 21) continue;
    std::string text = sound;
    text[at] = static_cast<char>(text[at] ^ 0x80);
    expect_refused(text, "flipped at " + std::to_string(at));
  }
  // Elsewhere a flip may leave a readable file (the time stamp, a value of a
  // parameter) but never a crash or a hang.
  for (std::size_t at = 0; at < population; at += population / 30 + 1) {
    std::string text = sound;
    text[at] = static_cast<char>(text[at] ^ 0x80);
    run_result r = resume_from(text);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << "flipped at " << at;
    if (r.status == 1) {
      EXPECT_NE(r.output.find("FATAL ERROR: "), std::string::npos) << at;
    }
  }
}

TEST_F(CorruptedRunCheckpoint, MessagesNameTheFileAndSection) {
  std::string sound = sound_checkpoint();
  std::string text = sound;
  std::size_t at = text.find("\n0 ", text.find("next: "));  // first tree line
  text.replace(at, 3, "\n1 ");
  run_result r = resume_from(text);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.output.find("FATAL ERROR: checkpoint file corrupted in population section.  (\"bad.ckp\")"),
      std::string::npos)
      << r.output;

  text = sound;
  text.replace(text.find("saved-individual-count: "), 24, "saved-individual-count: -");
  r = resume_from(text);
  EXPECT_NE(
      r.output.find("FATAL ERROR: checkpoint file corrupted in statistics section.  (\"bad.ckp\")"),
      std::string::npos)
      << r.output;

  r = resume_from("vorlo1.0\r\n" + sound.substr(9));
  EXPECT_NE(r.output.find("FATAL ERROR: \"bad.ckp\" is not a vorlo v1.0 checkpoint file."),
            std::string::npos);
}

}  // namespace
