// Runs the built program in a fresh folder and collects what it printed,
// the files it wrote and its exit status.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace vorlo {

struct run_result {
  int status = -1;
  std::string out;
  std::string err;
};

class ProgramRun : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return scratch_.file(name); }

  std::string read(const std::string& name) const { return test_support::read_file(path(name)); }

  bool exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

  void write(const std::string& name, const std::string& text) const {
    test_support::write_file(path(name), text);
  }

  // `arguments` is shell text, appended to the program's path.
  run_result run(const std::string& arguments) const {
    run_result result;
    result.status = test_support::run_in_folder(folder_, VORLO_BINARY, arguments);
    result.out = read("stdout.txt");
    result.err = read("stderr.txt");
    return result;
  }

  // A small ant run that completes in a moment.
  void write_small_run(const std::string& name, const std::string& extra = "") const {
    write(name,
          "pop_size = 20\nmax_generations = 1\napp.maxtime = 50\n"
          "breed_phases = 2\n"
          "breed[1].operator = crossover, select=fitness\nbreed[1].rate = 0.9\n"
          "breed[2].operator = reproduction, select=fitness\nbreed[2].rate = 0.1\n"
          "app.trail = " VORLO_SOURCE_DIR "/examples/ant/santafe.trl\n" +
              extra);
  }

  test_support::scratch_folder scratch_{"vorlo_run"};
  const std::string folder_ = scratch_.path().string();
};

inline const char* const banner_and_first_lines =
    "\n[ vorlo Genetic Programming System.\n"
    "[ kernel version 1.0; 11 July 1995.\n\n\n"
    "initialization:\n"
    "    parameter database.\n"
    "    ephemeral random constants.\n"
    "    generation spaces.\n";

inline bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

using test_support::contains;

}  // namespace vorlo
