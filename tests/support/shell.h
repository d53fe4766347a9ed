// Running a shell command from a test, such as the built program with its
// output sent to files.
#pragma once

#include <string>

namespace vorlo::test_support {

// Runs `command` through the shell; its exit status, -1 when it ended by a
// signal.
int exit_status_of(const std::string& command);

// Runs `program` with `arguments` (shell text) in `folder`, its standard
// output and error kept in stdout.txt and stderr.txt there; the exit status
// as exit_status_of gives it.
int run_in_folder(const std::string& folder, const std::string& program,
                  const std::string& arguments);

}  // namespace vorlo::test_support
