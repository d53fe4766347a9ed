// Runs the built program in a fresh folder and collects what it printed,
// the files it wrote and its exit status.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vorlo {

struct run_result {
  int status = -1;
  std::string out;
  std::string err;
};

class ProgramRun : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/vorlo_run_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  bool exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  // `arguments` is shell text, appended to the program's path.
  run_result run(const std::string& arguments) const {
    std::string command = "cd '" + folder_ + "' && '" VORLO_BINARY "' " + arguments +
                          " >stdout.txt 2>stderr.txt";
    int status = std::system(command.c_str());
    run_result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read("stdout.txt");
    result.err = read("stderr.txt");
    return result;
  }

  // A small ant run that completes in a moment.
  void write_small_run(const std::string& name, const std::string& extra = "") const {
    write(name, "pop_size = 20\nmax_generations = 1\napp.maxtime = 50\n"
                "breed_phases = 2\n"
                "breed[1].operator = crossover, select=fitness\nbreed[1].rate = 0.9\n"
                "breed[2].operator = reproduction, select=fitness\nbreed[2].rate = 0.1\n"
                "app.trail = " VORLO_SOURCE_DIR "/examples/ant/santafe.trl\n" + extra);
  }

  std::string folder_;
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

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace vorlo
