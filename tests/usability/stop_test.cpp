// Black-box tests of a stop request: SIGTERM or SIGINT during a run ends it
// after the generation in progress with a checkpoint (also without any
// checkpoint schedule), a line that says how to resume, the normal tear-down
// and exit status 0; resuming from that checkpoint reproduces the
// uninterrupted run exactly, also when the run evaluates on several threads
// (its resumption then evaluates on one); a second signal ends the process
// at once.
//
// The interrupted run is given far more generations than it can reach, so
// the signal always finds it running; its resumption and the uninterrupted
// run both end a few generations after the stop.
#include <sys/stat.h>

#include <cstdio>

#include "tests/usability/program_runs.h"

namespace vorlo::usability {
namespace {

const std::string ant_params =
    "pop_size = 1000\n"
    "random_seed = 7\n"
    "breed_phases = 3\n"
    "breed[1].operator = crossover, select=(tournament, size=4)\n"
    "breed[1].rate = 0.8\n"
    "breed[2].operator = mutation, select=fitness\n"
    "breed[2].rate = 0.1\n"
    "breed[3].operator = reproduction, select=fitness\n"
    "breed[3].rate = 0.1\n"
    "output.detail = 90\n"
    "output.bestn = 2\n"
    "app.trail = " VORLO_SOURCE_DIR "/examples/ant/santafe.trl\n";

// Three islands that exchange after every generation, so that the stop's
// checkpoint stands right before an exchange.
const std::string islands =
    "multiple.subpops = 3\n"
    "subpop[1].breed[1].rate = 0.5\n"
    "multiple.exch_gen = 1\n"
    "multiple.exchanges = 2\n"
    "exch[1].from = 1\nexch[1].fromselect = best\nexch[1].to = 2\nexch[1].toselect = worst\n"
    "exch[1].count = 5\n"
    "exch[2].from = 3\nexch[2].fromselect = tournament, size=3\nexch[2].to = 1\n"
    "exch[2].toselect = random\nexch[2].count = 5\n";

std::string checkpoint_name(int generation) {
  char name[32];
  std::snprintf(name, sizeof name, "gp%06d.ckp", generation);
  return name;
}

std::vector<std::string> checkpoints_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".ckp") names.push_back(entry.path().filename().string());
  }
  return names;
}

class StopRequest : public ::testing::Test {
 protected:
  // Starts a run of `ant_params` (and `extra` settings) that would go on for
  // a long time, waits for its generation 2 and sends `signals` one right
  // after the other.
  static int interrupted_run(const fs::path& folder, std::initializer_list<int> signals,
                             const std::string& extra = "") {
    write_file(folder / "run.params", ant_params + extra);
    background_run run(folder, VORLO_BINARY, {"-f", "run.params", "-p", "max_generations=100000"});
    EXPECT_TRUE(run.started());
    EXPECT_TRUE(run.wait_for_text("vorlo.sys", "=== generation 2."))
        << read_file(folder / "vorlo.sys");
    for (int s : signals) run.send(s);
    return run.wait_for_end();
  }

  // The generation named by the stop line of the run log, or -1.
  static int stopped_generation(const std::string& log, int signal_number) {
    const std::string start =
        "\nrun stopped on request (signal " + std::to_string(signal_number) + ") after generation ";
    const std::size_t at = log.find(start);
    if (at == std::string::npos) return -1;
    const std::size_t number = at + start.size();
    const std::size_t end = log.find(".\n", number);
    if (end == std::string::npos || end == number) return -1;
    const std::string digits = log.substr(number, end - number);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
  }
};

TEST_F(StopRequest, CheckpointsTheGenerationAndResumesExactly) {
  for (const auto& [signal_number, extra] :
       {std::pair{SIGTERM, std::string()}, std::pair{SIGINT, islands},
        std::pair{SIGTERM, std::string("eval.threads = 4\n")}}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    fs::path stopped = fresh_folder("stopped");
    int status = interrupted_run(stopped, {signal_number}, extra);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string log = read_file(stopped / "vorlo.sys");
    const int g = stopped_generation(log, signal_number);
    ASSERT_GE(g, 2) << log;
    const std::string ckp = checkpoint_name(g);
    EXPECT_TRUE(contains(log, "    population checkpointed: \"" + ckp + "\".\n")) << log;
    EXPECT_TRUE(
        contains(log, "to resume it, run the program again with the option -c \"" + ckp + "\""))
        << log;
    EXPECT_TRUE(contains(log, "no checkpointing will be done.\n"));
    EXPECT_FALSE(contains(log, "user termination criterion met."));
    EXPECT_FALSE(contains(log, "=== generation " + std::to_string(g + 1) + "."));
    EXPECT_TRUE(contains(log, "           not freed:      0\n")) << log;
    EXPECT_EQ(checkpoints_in(stopped), std::vector<std::string>{ckp});
    EXPECT_TRUE(contains(read_file(stopped / "stderr.txt"), "stop requested"));

    // The uninterrupted run, checkpointing every generation, to a few
    // generations past the stop; the resumed run to the same end.
    const std::string end = "max_generations=" + std::to_string(g + 3);
    fs::path full = fresh_folder("full");
    write_file(full / "run.params", ant_params + extra);
    ASSERT_EQ(run_to_end(full, VORLO_BINARY,
                         {"-f", "run.params", "-p", end, "-p", "checkpoint.interval=1"}),
              0);
    fs::path resumed = fresh_folder("resumed");
    ASSERT_EQ(
        run_to_end(resumed, VORLO_BINARY,
                   {"-c", (stopped / ckp).string(), "-p", end, "-p", "checkpoint.interval=1"}),
        0)
        << read_file(resumed / "stdout.txt");

    // The stop wrote the checkpoint that the schedule would have written.
    EXPECT_EQ(comparable_checkpoint(stopped / ckp, false),
              comparable_checkpoint(full / ckp, false));
    EXPECT_TRUE(contains(read_file(stopped / ckp), "\n#max_generations = 100000\n"));
    // Together the two parts of the run report what the whole run reports.
    for (const char* report : {"vorlo.stt", "vorlo.his"}) {
      EXPECT_EQ(read_file(stopped / report) + read_file(resumed / report), read_file(full / report))
          << report;
    }
    EXPECT_EQ(read_file(resumed / "vorlo.bst"), read_file(full / "vorlo.bst"));
    for (int later = g + 1; later <= g + 3; ++later) {
      EXPECT_EQ(comparable_checkpoint(resumed / checkpoint_name(later), true),
                comparable_checkpoint(full / checkpoint_name(later), true))
          << later;
    }
  }
}

TEST_F(StopRequest, SecondSignalEndsTheProcessAtOnce) {
  fs::path folder = fresh_folder("twice");
  int status = interrupted_run(folder, {SIGINT, SIGTERM});
  // Both arrive before the run can stop; whichever is handled second ends it.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_TRUE(WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM) << WTERMSIG(status);
  EXPECT_TRUE(checkpoints_in(folder).empty());
  EXPECT_FALSE(contains(read_file(folder / "stdout.txt"), "run stopped on request"));
}

// A parameter file given as a FIFO holds the run in its start-up until the
// test writes the file: a signal sent then is certain to arrive before the
// first generation.
class start_up_fifo {
 public:
  explicit start_up_fifo(const fs::path& path) : path_(path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
  }

  // Waits until the run opens the FIFO (its handlers are in place by then);
  // false if it ended first.
  bool wait_for_reader(background_run& run) {
    while ((fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
      if (errno != ENXIO || run.ended()) return false;
      usleep(2000);
    }
    return true;
  }

  void write_and_close(const std::string& text) {
    EXPECT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd_);
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

TEST_F(StopRequest, RequestDuringStartUpStopsAfterTheFirstGeneration) {
  fs::path folder = fresh_folder("start-up");
  const std::string stop_line = "\nrun stopped on request (signal 15) after generation 0.\n";
  for (const bool resumed : {false, true}) {
    SCOPED_TRACE(resumed ? "resumed run" : "fresh run");
    const fs::path params = folder / (resumed ? "resume.params" : "run.params");
    start_up_fifo fifo(params);
    std::vector<std::string> arguments{"-f", params.filename().string()};
    if (resumed) arguments = {"-c", checkpoint_name(0), "-f", params.filename().string()};
    background_run run(folder, VORLO_BINARY, arguments);
    ASSERT_TRUE(fifo.wait_for_reader(run));
    run.send(SIGTERM);
    fifo.write_and_close(resumed ? "output.basename = resumed\n"
                                 : ant_params + "max_generations = 100000\n");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string log = read_file(folder / (resumed ? "resumed.sys" : "vorlo.sys"));
    EXPECT_TRUE(contains(log, stop_line)) << log;
    EXPECT_TRUE(contains(log, "    population checkpointed: \"gp000000.ckp\".\n")) << log;
    EXPECT_EQ(contains(log, "    evaluation complete."), !resumed) << log;
    EXPECT_FALSE(contains(log, "=== generation 1.")) << log;
    EXPECT_EQ(checkpoints_in(folder), std::vector<std::string>{checkpoint_name(0)});
  }
}

// A stopped run that cannot be resumed must not look like one that can.
TEST_F(StopRequest, UnwritableCheckpointIsAFatalError) {
  fs::path folder = fresh_folder("unwritable");
  int status =
      interrupted_run(folder, {SIGTERM}, "checkpoint.filename = no-such-folder/gp%06d.ckp\n");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string log = read_file(folder / "vorlo.sys");
  EXPECT_TRUE(contains(log, "ERROR: couldn't write checkpoint \"no-such-folder/gp")) << log;
  EXPECT_TRUE(contains(log, "FATAL ERROR: the run was stopped on request after generation "))
      << log;
  EXPECT_FALSE(contains(log, "to resume it"));
}

TEST_F(StopRequest, NameTemplateIsCheckedWithoutACheckpointSchedule) {
  fs::path folder = fresh_folder("template");
  write_file(folder / "run.params", ant_params);
  int status = run_to_end(
      folder, VORLO_BINARY,
      {"-f", "run.params", "-p", "max_generations=1", "-p", "checkpoint.filename=gp%s.ckp"});
  EXPECT_EQ(status, 1);
  const std::string out = read_file(folder / "stdout.txt");
  EXPECT_TRUE(contains(out, "FATAL ERROR: \"checkpoint.filename\"")) << out;
  EXPECT_FALSE(contains(out, "=== generation 0."));
}

}  // namespace
}  // namespace vorlo::usability
