// Whole runs as processes (see process_run.h).
#include "bench/process_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "bench/bench_session.h"

namespace vorlo::bench {

namespace {
// Counted up before use, so the folders are run1, run2 and so on.
int run_number = 0;
}  // namespace

process_result run_in_new_folder(std::vector<std::string> words,
                                 const std::string& eval_seconds_file) {
  const std::string folder = scratch_folder() + "/run" + std::to_string(++run_number);
  // These pointers lead into `words`, which must stay unchanged until execv; the null ends the
  // list.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) return {};

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_in = open("/dev/null", O_RDONLY);
    const int null_out = open("/dev/null", O_WRONLY);
    if (null_in < 0 || null_out < 0 || dup2(null_in, 0) < 0 || dup2(null_out, 1) < 0 ||
        chdir(folder.c_str()) != 0) {
      // _exit skips the exit handlers and stream buffers copied from the benchmark process.
      _exit(127);
    }
    // Set in the child only; a relative path would resolve in the new folder, after the chdir.
    if (!eval_seconds_file.empty()) setenv("VORLO_EVAL_SECONDS", eval_seconds_file.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this run, not a peak over earlier ones.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  process_result result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Linux gives ru_maxrss in kilobytes: 51200 becomes 50.0.
  result.max_rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // Death by a signal, or the 127 from above, leaves ok false.
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::filesystem::remove_all(folder, failure);
  if (failure) result.ok = false;
  return result;
}

}  // namespace vorlo::bench
