// Death tests of fatal errors. A fatal error's message goes to the run log's
// console echo on standard output; the child turns the echo on and sends
// standard output to standard error, where EXPECT_EXIT looks for `pattern`.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "kernel/services/output.h"

// The statement ends the process with status 1 after writing console output
// that `pattern` (a regular expression) matches part of.
#define VORLO_EXPECT_FATAL_OUTPUT(statement, pattern) \
  EXPECT_EXIT(                                        \
      {                                               \
        ::vorlo::set_quiet_mode(0);                   \
        std::fflush(stdout);                          \
        ::dup2(2, 1);                                 \
        statement;                                    \
      },                                              \
      ::testing::ExitedWithCode(1), pattern)
