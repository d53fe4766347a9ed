// Running a shell command from a test (see shell.h).
#include "tests/support/shell.h"

#include <sys/wait.h>

#include <cstdlib>

namespace vorlo::test_support {

int exit_status_of(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_in_folder(const std::string& folder, const std::string& program,
                  const std::string& arguments) {
  return exit_status_of("cd '" + folder + "' && '" + program + "' " + arguments +
                        " > stdout.txt 2> stderr.txt");
}

}  // namespace vorlo::test_support
