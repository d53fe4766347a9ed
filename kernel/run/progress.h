// The run's progress on the console: one line per generation on standard
// error while the run goes, and at its end the best of run and where the
// report files are. Standard output keeps only the .sys log it echoes.
// "output.progress" is on, off or auto (the default: on when standard error
// is a terminal). Nothing here touches a random draw or a report.
#pragma once

#include <chrono>
#include <cstdio>

namespace vorlo {

struct run_statistics;
struct subpop_set;

class progress_console {
 public:
  // Reads "output.progress"; a value that is not on, off or auto (or another
  // boolean word) is a fatal error naming it.
  progress_console();
  ~progress_console();
  progress_console(const progress_console&) = delete;
  progress_console& operator=(const progress_console&) = delete;

  bool on() const { return on_; }

  // When the generation loop starts; the clock for the time left starts here.
  void loop_started(int max_generations);
  // After generation g has been evaluated and reported into `statistics`.
  void generation_done(int generation, const subpop_set* set, const run_statistics& statistics);
  // After the last generation, while the run's statistics still exist: the
  // best of run and the files, held until show_summary.
  void run_done(const run_statistics& statistics);
  // At the very end of the run, after the closing statistics on standard
  // output, so that the summary is the last thing on the console.
  void show_summary();

 private:
  bool on_ = false;
  int max_generations_ = 0;
  int reported_ = 0;  // generations shown so far, for the time left
  std::chrono::steady_clock::time_point started_;
  std::FILE* summary_ = nullptr;  // a temporary file: no counted memory outlives the run
};

}  // namespace vorlo
