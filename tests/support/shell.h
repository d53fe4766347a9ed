// Running a shell command from a test, such as the built program with its
// output sent to files.
#pragma once

#include <string>

namespace vorlo::test_support {

// Runs `command` through the shell; its exit status, -1 when it ended by a
// signal.
int exit_status_of(const std::string& command);

}  // namespace vorlo::test_support
