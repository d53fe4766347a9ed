// Death tests of fatal errors. A fatal error unwinds to the run's boundary;
// in a death test's child the statement runs within it, and the child ends
// with the status the run ended with (0 when the statement ends normally).
// A fatal error's message goes to the run log's console echo on standard
// output; VORLO_EXPECT_FATAL_OUTPUT turns the echo on and sends standard
// output to standard error, where EXPECT_EXIT looks for `pattern`.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "kernel/services/output.h"
#include "kernel/services/run_end.h"

// The statement (a block may hold commas) within the run's boundary, then
// the end of the process with the run's status.
#define VORLO_AT_BOUNDARY(...)                   \
  ::std::exit(::vorlo::within_run_boundary([&] { \
    __VA_ARGS__;                                 \
    return 0;                                    \
  }))

// The statement ends the run with status 1 after writing console output
// that `pattern` (a regular expression) matches part of.
#define VORLO_EXPECT_FATAL_OUTPUT(statement, pattern) \
  EXPECT_EXIT(VORLO_AT_BOUNDARY({                     \
                ::vorlo::set_quiet_mode(0);           \
                std::fflush(stdout);                  \
                ::dup2(2, 1);                         \
                statement;                            \
              }),                                     \
              ::testing::ExitedWithCode(1), pattern)
