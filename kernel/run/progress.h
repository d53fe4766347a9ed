// The run's progress on the console: one line per generation on standard
// error while the run goes, and at its end the best of run and where the
// report files are. Standard output keeps only the .sys log it echoes.
// "output.progress" is on, off or auto (the default: on when standard error
// is a terminal). Nothing here touches a random draw or a report.
#pragma once

#include <chrono>

namespace vorlo {

struct subpop_set;

class progress_console {
 public:
  // Reads "output.progress"; a value that is not on, off or auto (or another
  // boolean word) is a fatal error naming it.
  explicit progress_console(int max_generations);

  bool on() const { return on_; }

  // After generation g has been evaluated and reported.
  void generation_done(int generation, const subpop_set* set) const;
  // After the last generation: the best of run and the files.
  void run_done() const;

 private:
  bool on_ = false;
  int max_generations_;
  std::chrono::steady_clock::time_point started_;
  mutable int reported_ = 0;  // generations shown so far, for the time left
};

}  // namespace vorlo
