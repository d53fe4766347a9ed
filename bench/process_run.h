// The program run as a process, for the whole-run benchmarks: in a folder
// of its own below the scratch folder, with standard input and output on
// /dev/null, timed on the wall clock.
#pragma once

#include <string>
#include <vector>

namespace vorlo::bench {

struct process_result {
  double seconds = 0.0;
  double max_rss_mb = 0.0;  // of the process started (under mpirun: of mpirun)
  bool ok = false;          // exited with status 0
};

// Runs `words` (the program and its arguments) in a new folder, removed
// afterwards. With `eval_seconds_file` the process gets it in
// VORLO_EVAL_SECONDS (the stopwatch of eval_stopwatch.cpp writes there).
process_result run_in_new_folder(std::vector<std::string> words,
                                 const std::string& eval_seconds_file = "");

}  // namespace vorlo::bench
