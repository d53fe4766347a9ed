// The kernel as a library: the build is installed into a fresh prefix, the
// regression example is configured and built against that installation with
// find_package(vorlo) from outside the source tree, run for a few
// generations, and resumed from its checkpoints exactly; and an application
// written as app_ functions builds against it as well and runs as it does in
// the tree.

#include "tests/support/shell.h"
#include "tests/usability/program_runs.h"

namespace vorlo::usability {
namespace {

using test_support::exit_status_of;

const std::string regression_params =
    "pop_size = 200\n"
    "max_generations = 6\n"
    "random_seed = 3\n"
    "init.depth = 2-5\n"
    "max_depth = 12\n"
    "breed_phases = 3\n"
    "breed[1].operator = crossover, select=(tournament, size=4)\n"
    "breed[1].rate = 0.7\n"
    "breed[2].operator = mutation, select=fitness\n"
    "breed[2].rate = 0.2\n"
    "breed[3].operator = reproduction, select=fitness\n"
    "breed[3].rate = 0.1\n"
    "checkpoint.interval = 2\n"
    "output.detail = 90\n"
    "output.bestn = 3\n";

std::string quoted(const fs::path& p) {
  std::string text = p.string();
  text.insert(text.begin(), '\'');
  text.push_back('\'');
  return text;
}

// The lines of a resumed run's report file after those it shares with the
// start of the full run's file are exactly the full run's last lines.
void expect_continues(const std::string& full_text, const std::string& resumed_text,
                      const std::string& what) {
  std::vector<std::string> full = lines_of(full_text);
  std::vector<std::string> resumed = lines_of(resumed_text);
  ASSERT_FALSE(resumed.empty()) << what;
  ASSERT_LE(resumed.size(), full.size()) << what;
  EXPECT_TRUE(std::equal(resumed.begin(), resumed.end(),
                         full.end() - static_cast<std::ptrdiff_t>(resumed.size())))
      << what;
}

// Installs the build into top/prefix.
void install_into(const fs::path& top) {
  ASSERT_EQ(exit_status_of(VORLO_CMAKE " --install " + quoted(VORLO_BUILD_DIR) + " --prefix " +
                           quoted(top / "prefix") + " > " + quoted(top / "install.txt") + " 2>&1"),
            0)
      << read_file(top / "install.txt");
}

// Configures and builds the project in `source` against the installation in
// top/prefix, into `build`.
void build_against_installation(const fs::path& top, const fs::path& source,
                                const fs::path& build) {
  ASSERT_EQ(exit_status_of(VORLO_CMAKE " -S " + quoted(source) + " -B " + quoted(build) +
                           " -DCMAKE_PREFIX_PATH=" + quoted(top / "prefix") +
                           " -DCMAKE_CXX_COMPILER=" VORLO_CXX " > " +
                           quoted(top / "configure.txt") + " 2>&1"),
            0)
      << read_file(top / "configure.txt");
  ASSERT_EQ(exit_status_of(VORLO_CMAKE " --build " + quoted(build) + " -j 2 > " +
                           quoted(top / "build.txt") + " 2>&1"),
            0)
      << read_file(top / "build.txt");
}

TEST(InstalledKernel, RegressionBuildsAgainstItAndResumesExactly) {
  const fs::path top = fresh_folder("installed");
  const fs::path prefix = top / "prefix";
  const fs::path build = top / "regression-build";
  ASSERT_NO_FATAL_FAILURE(install_into(top));
  for (const char* file :
       {"bin/vorlo", "lib/cmake/vorlo/vorloConfig.cmake",
        "lib/cmake/vorlo/vorloConfigVersion.cmake", "include/vorlo/kernel/app_hooks/app_hooks.h",
        "include/vorlo/kernel/programs/interpreter.h"}) {
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  }

  // The installed manual's links and pictures lead to installed files.
  const fs::path manual = prefix / "share/doc/vorlo";
  const std::string readme = read_file(manual / "README.md");
  int links = 0;
  for (std::size_t at = readme.find("]("); at != std::string::npos;
       at = readme.find("](", at + 1)) {
    const std::string target = readme.substr(at + 2, readme.find(')', at) - at - 2);
    if (target.find("://") != std::string::npos || target.rfind('#', 0) == 0) continue;
    ++links;
    EXPECT_TRUE(fs::exists(manual / target)) << target;
  }
  EXPECT_GE(links, 4);

  // The installed Koza example runs from any folder: its trail is found
  // beside it.
  const fs::path koza = fresh_folder("installed_koza");
  ASSERT_EQ(run_to_end(koza, (prefix / "bin/vorlo").string(),
                       {"-f", (prefix / "share/vorlo/examples/ant/koza.params").string(), "-p",
                        "max_generations=1", "-p", "pop_size=20"}),
            0)
      << read_file(koza / "stdout.txt");

  // Only the example's own folder and the installation: no path into the
  // kernel's sources or its build.
  const fs::path example = top / "regression-source";
  fs::copy(VORLO_SOURCE_DIR "/examples/regression", example);
  ASSERT_NO_FATAL_FAILURE(build_against_installation(top, example, build));
  const std::string program = (build / "regression").string();

  const fs::path full = fresh_folder("regression_full");
  write_file(full / "run.params", regression_params);
  ASSERT_EQ(run_to_end(full, program, {"-f", "run.params"}), 0) << read_file(full / "stdout.txt");
  const std::string log = read_file(full / "vorlo.sys");
  EXPECT_TRUE(contains(log, "           not freed:      0\n")) << log;
  EXPECT_TRUE(contains(log, "------- ephemeral random constants -------")) << log;
  EXPECT_TRUE(contains(read_file(full / "vorlo.bst"), "BEST OF RUN INDIVIDUAL, POINT BY POINT:"));
  ASSERT_TRUE(fs::exists(full / "gp000006.ckp")) << log;
  EXPECT_TRUE(contains(read_file(full / "gp000004.ckp"), " R:")) << "no constant in the population";

  for (const char* from : {"gp000002.ckp", "gp000004.ckp"}) {
    SCOPED_TRACE(from);
    const fs::path resumed = fresh_folder(std::string("regression_from_") + from);
    ASSERT_EQ(run_to_end(resumed, program, {"-c", (full / from).string()}), 0)
        << read_file(resumed / "stdout.txt");
    for (const char* report : {"vorlo.stt", "vorlo.his", "vorlo.gen", "vorlo.prg"}) {
      expect_continues(read_file(full / report), read_file(resumed / report), report);
    }
    EXPECT_EQ(read_file(resumed / "vorlo.bst"), read_file(full / "vorlo.bst"));
    EXPECT_EQ(comparable_checkpoint(resumed / "gp000006.ckp"),
              comparable_checkpoint(full / "gp000006.ckp"));
  }
}

// The four-tree application of the tests, which defines every hook as an
// app_ function, built against the installation with the usual three lines:
// the kernel's main takes its table from the shim, and it writes the reports
// the same application writes when it is built in the tree.
TEST(InstalledKernel, ApplicationOfAppFunctionsBuildsAgainstItUnchanged) {
  const fs::path top = fresh_folder("installed_app_functions");
  ASSERT_NO_FATAL_FAILURE(install_into(top));
  const fs::path source = top / "calls-source";
  fs::create_directories(source);
  fs::copy(VORLO_SOURCE_DIR "/tests/programs/calls_app.cpp", source / "calls_app.cpp");
  write_file(
      source / "CMakeLists.txt",
      "cmake_minimum_required(VERSION 3.25)\nproject(calls LANGUAGES CXX)\n"
      "find_package(vorlo 1.0 REQUIRED)\nvorlo_add_application(calls SOURCES calls_app.cpp)\n");
  const fs::path build = top / "calls-build";
  ASSERT_NO_FATAL_FAILURE(build_against_installation(top, source, build));

  const std::vector<std::string> arguments = {"-f", VORLO_SOURCE_DIR "/bench/runs/calls.params",
                                              "-p", "pop_size=60",
                                              "-p", "max_generations=3"};
  const fs::path installed = fresh_folder("calls_installed");
  const fs::path in_tree = fresh_folder("calls_in_tree");
  ASSERT_EQ(run_to_end(installed, (build / "calls").string(), arguments), 0)
      << read_file(installed / "stdout.txt");
  ASSERT_EQ(run_to_end(in_tree, VORLO_CALLS_BINARY, arguments), 0)
      << read_file(in_tree / "stdout.txt");
  EXPECT_TRUE(contains(read_file(installed / "vorlo.sys"), "           not freed:      0\n"));
  for (const char* report : {"vorlo.stt", "vorlo.his", "vorlo.bst", "vorlo.gen", "vorlo.prg"}) {
    EXPECT_EQ(read_file(installed / report), read_file(in_tree / report)) << report;
  }
}

}  // namespace
}  // namespace vorlo::usability
