// Helpers for the black-box tests of this folder: a fresh folder per test,
// whole files as text, programs started in the background (so that a test
// can signal them) or run to their end, and the format of a picture.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/text.h"

namespace vorlo::usability {

namespace fs = std::filesystem;

using test_support::lines_of;
using test_support::read_file;
using test_support::write_file;

using test_support::contains;

// A checkpoint's lines for comparing two runs: the time stamp blanked, and
// the parameter entries sorted (their order differs after a restart) or,
// without `keep_parameters`, left out.
inline std::vector<std::string> comparable_checkpoint(const fs::path& file,
                                                      bool keep_parameters = true) {
  std::vector<std::string> lines = lines_of(read_file(file));
  if (lines.size() < 3) return lines;
  lines[2] = "checkpoint-written:";
  auto first = std::find(lines.begin(), lines.end(), "section: parameter");
  auto last = std::find(lines.begin(), lines.end(), "section: erc");
  if (first == lines.end() || last == lines.end()) return lines;
  if (keep_parameters) {
    std::sort(first + 2, last);
  } else {
    lines.erase(first + 1, last);
  }
  return lines;
}

// An empty folder of its own inside the test program's scratch folder, which
// goes when the program ends. (The programs a test starts replace themselves
// or leave by _exit, so only the test program itself ever removes it.)
inline fs::path fresh_folder(const std::string& name) {
  static const test_support::scratch_folder all("vorlo_usability");
  fs::path folder = all.path() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A program running in the background in `folder`, its standard output and
// error going to stdout.txt and stderr.txt there.
class background_run {
 public:
  background_run(const fs::path& folder, const std::string& program,
                 const std::vector<std::string>& arguments)
      : folder_(folder) {
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (std::string& t : texts) argv.push_back(t.data());
      argv.push_back(nullptr);
      if (chdir(folder.c_str()) != 0) _exit(126);
      int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~background_run() {
    if (pid_ > 0 && !finished_) {
      kill(pid_, SIGKILL);
      wait_for_end();
    }
  }
  background_run(const background_run&) = delete;
  background_run& operator=(const background_run&) = delete;

  bool started() const { return pid_ > 0; }

  // Waits until the file `name` of the run's folder holds `text`; false if
  // the program ended first.
  bool wait_for_text(const std::string& name, const std::string& text) {
    while (!contains(read_file(folder_ / name), text)) {
      if (ended()) return false;
      usleep(2000);
    }
    return true;
  }

  void send(int signal_number) const { kill(pid_, signal_number); }

  // True once the program has ended (its status is then kept).
  bool ended() {
    if (!finished_ && waitpid(pid_, &status_, WNOHANG) == pid_) finished_ = true;
    return finished_;
  }

  // The raw wait status.
  int wait_for_end() {
    if (!finished_) {
      while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      finished_ = true;
    }
    return status_;
  }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  bool finished_ = false;
  int status_ = -1;
};

// Runs a program to its end; returns its exit status (-1 if it did not
// exit normally).
inline int run_to_end(const fs::path& folder, const std::string& program,
                      const std::vector<std::string>& arguments) {
  background_run run(folder, program, arguments);
  int status = run.wait_for_end();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The format of a picture by its first bytes: "png", "svg", "pdf", or empty
// for anything else.
inline std::string picture_format(const fs::path& file) {
  const std::string bytes = read_file(file);
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "png";
  if (bytes.compare(0, 5, "%PDF-") == 0) return "pdf";
  if (bytes.compare(0, 5, "<?xml") == 0 && contains(bytes, "<svg")) return "svg";
  return "";
}

}  // namespace vorlo::usability
