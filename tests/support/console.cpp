// Catching console output of kernel code (see console.h).
#include "tests/support/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "kernel/services/output.h"
#include "kernel/services/run_end.h"
#include "tests/support/files.h"

namespace vorlo::test_support {

outcome run_in_child(const std::function<void()>& code) {
  char path[] = "/tmp/vorlo_child_XXXXXX";
  int fd = mkstemp(path);
  // The child inherits a copy of any unwritten stdio text; without this flush the child's own
  // flush would put that text into the captured output too.
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    dup2(fd, 1);
    int dropped = open("/dev/null", O_WRONLY);
    dup2(dropped, 2);
    set_quiet_mode(0);
    const int status = within_run_boundary([&] {
      code();
      return 0;
    });
    std::fflush(nullptr);
    // _exit runs no exit handlers or static destructors and flushes no stdio buffers, hence the
    // explicit flush just before it.
    _exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(fd);
  // Reopened by path, the file is read from its start, wherever the child's writes left the shared
  // descriptor's offset.
  outcome result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(path)};
  unlink(path);
  return result;
}

std::string captured_output(const std::function<void()>& code) {
  set_quiet_mode(0);
  ::testing::internal::CaptureStdout();
  code();
  std::fflush(stdout);
  std::string text = ::testing::internal::GetCapturedStdout();
  set_quiet_mode(1);
  return text;
}

}  // namespace vorlo::test_support
