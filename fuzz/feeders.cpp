// The feeders: each brings up the part of a run that its reader needs, hands
// it one input and tears everything down again in the run's own order. A
// fatal error inside a reader unwinds through here to the caller's boundary,
// so every resource the feeder takes is held by an object that releases it.
#include "fuzz/feeders.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/checkpoint/checkpoint.h"
#include "kernel/population/population.h"
#include "kernel/programs/tree.h"
#include "kernel/programs/tree_text.h"
#include "kernel/report/stats.h"
#include "kernel/run/run.h"
#include "kernel/run/startup.h"
#include "kernel/services/output.h"
#include "kernel/services/param_file.h"
#include "kernel/services/parameters.h"

namespace vorlo::fuzz {
namespace {

bool console_echo = false;

std::string made_folder;
pid_t folder_maker = 0;

// Child processes share their parent's folder; only its maker removes it.
void remove_work_folder() {
  if (getpid() != folder_maker) return;
  std::error_code ignored;
  std::filesystem::remove_all(made_folder, ignored);
}

// The folder every feeder works in, made once per process (and shared with
// the processes it forks), with the files that command lines may name.
const std::string& work_folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/vorlo_fuzz_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    std::string made = pattern;
    made_folder = made;
    folder_maker = getpid();
    std::atexit(remove_work_folder);
    for (const char* name : {"params", "checkpoint"}) {
      std::error_code failure;
      std::filesystem::copy_file(std::filesystem::path(VORLO_FUZZ_SEEDS) / name,
                                 std::filesystem::path(made) / name, failure);
      if (failure) std::abort();
    }
    // Nothing may wait for a console: a command line naming standard input
    // as a file reads an empty file instead.
    if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
    return made;
  }();
  return folder;
}

// The input as a file of its own (rewritten for every input).
std::string input_file(const std::uint8_t* data, std::size_t size) {
  std::string path = work_folder() + "/input";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

struct file_holder {
  std::FILE* file;
  explicit file_holder(std::FILE* f) : file(f) {
    if (file == nullptr) std::abort();
  }
  ~file_holder() { std::fclose(file); }
  file_holder(const file_holder&) = delete;
  file_holder& operator=(const file_holder&) = delete;
};

// A run brought up to the services that exist before the command line is
// read, quiet, with the output held in memory (the files are never opened);
// its tear-down also takes the statistics and the application's state that
// a reader may have made.
class session {
 public:
  session() {
    use_application(program_application());
    kernel_run.quiet = !console_echo;
    kernel_run.report_files = false;
    open_run(kernel_run, run_stage::services);
  }
  ~session() {
    release_run_statistics();
    application().uninitialize();
    close_run(kernel_run);
    set_quiet_mode(console_echo ? 0 : 1);
  }
  session(const session&) = delete;
  session& operator=(const session&) = delete;

  // Where a command line or a checkpoint reader puts what it read.
  run kernel_run;

 private:
  // After a complete read the counts must balance, so the statistics go the
  // way the run releases them. A read cut short by a fatal error leaves
  // whatever counts the file held: then every saved individual goes.
  void release_run_statistics() {
    run_statistics& statistics = kernel_run.statistics;
    if (statistics.run_stats == nullptr && statistics.saved_list == nullptr) return;
    const int subpop_count = statistics_subpop_count(kernel_run);
    if (std::uncaught_exceptions() == 0) {
      stats_free_run(statistics, subpop_count);
    } else {
      discard_run_statistics(statistics, subpop_count);
    }
  }
};

// `count` trees in turn from a file holding the input, each read by
// `read` (layout, file, file name) into the emptied space 0 and stored, as
// the readers' callers do.
template <class Read>
void read_trees(const std::uint8_t* data, std::size_t size, int count, Read read) {
  std::string path = input_file(data, size);
  session s;
  open_run(s.kernel_run, run_stage::programs);
  file_holder file(std::fopen(path.c_str(), "rb"));
  generation_space& space = s.kernel_run.storage.spaces[0];
  for (int i = 0; i < count; ++i) {
    reset_space(space);
    read(s.kernel_run.layout, space, file.file, path.c_str());
    tree result;
    tree_from_space(space, result);
    free_tree(result);
  }
}

}  // namespace

void prepare_work_folder() { work_folder(); }

void set_console_echo(bool echo) { console_echo = echo; }

void feed_parameter_file(const std::uint8_t* data, std::size_t size) {
  std::string path = input_file(data, size);
  session s;
  read_parameter_file(path.c_str());
}

void feed_command_line(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = work_folder();
  std::vector<std::string> words{"vorlo"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  struct in_folder {
    std::string previous;
    explicit in_folder(const std::string& folder) {
      char here[4096];
      if (getcwd(here, sizeof here) == nullptr || chdir(folder.c_str()) != 0) std::abort();
      previous = here;
    }
    ~in_folder() {
      if (chdir(previous.c_str()) != 0) std::abort();
    }
  } moved(folder);
  session s;
  process_command_line(static_cast<int>(words.size()), argv.data(), s.kernel_run);
}

void feed_trail(const std::uint8_t* data, std::size_t size) {
  std::string path = input_file(data, size);
  session s;
  add_parameter("app.trail", path.c_str(), copy_name | copy_value);
  application().initialize(0);
}

void feed_load_tree(const std::uint8_t* data, std::size_t size) {
  char token[load_token_length + 1];
  read_trees(data, size, 2,
             [&](const program_layout& layout, generation_space& space, std::FILE* file,
                 const char* name) {
               read_saved_tree(layout, space, file, name, 0, token, load_token_length, true);
             });
}

void feed_tree_text(const std::uint8_t* data, std::size_t size) {
  char token[checkpoint_token_length + 1];
  read_trees(data, size, 1,
             [&](const program_layout& layout, generation_space& space, std::FILE* file,
                 const char* name) {
               read_tree_text(layout, space, nullptr, file, name, 0, token,
                              checkpoint_token_length);
             });
}

void feed_checkpoint(const std::uint8_t* data, std::size_t size) {
  std::string path = input_file(data, size);
  session s;
  add_parameter("multiple.subpops", "1", 0);  // the command line's default
  checkpoint_read(path.c_str(), s.kernel_run.layout, &s.kernel_run.subpops, s.kernel_run.statistics,
                  s.kernel_run.storage);
}

}  // namespace vorlo::fuzz
