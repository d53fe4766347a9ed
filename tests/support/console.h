// What a piece of kernel code writes on the console (the .sys echo on
// standard output), caught in this process or in a child process, so that
// fatal errors and their exit status can be observed too. Both turn the echo
// on for the code and leave it off.
#pragma once

#include <functional>
#include <string>

namespace vorlo::test_support {

struct outcome {
  int exit_status;  // -1 when the child ended by a signal
  std::string output;
};

// Runs `code` within the run's boundary in a child process, which ends with
// the status the run ended with; its standard output is kept and its standard
// error (where a fatal error's closing line goes) is dropped.
outcome run_in_child(const std::function<void()>& code);

// Runs `code` in this process.
std::string captured_output(const std::function<void()>& code);

}  // namespace vorlo::test_support
