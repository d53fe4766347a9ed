// tools/vorlo-plot over the outputs of short runs of the ant examples: the statistics plot
// of one and of several subpopulations and the path plot, with and without
// the trail, are PNG files of the expected size; the measures, several runs
// and their median make pictures in the format of the output's extension;
// bad input gives an error and no picture. Skipped where gnuplot is missing
// (.ci/run installs it).
#include <cstdint>

#include "tests/support/shell.h"
#include "tests/usability/program_runs.h"

namespace vorlo::usability {
namespace {

const std::string tool = VORLO_SOURCE_DIR "/tools/vorlo-plot";
const std::string trail = VORLO_SOURCE_DIR "/examples/ant/santafe.trl";

const std::string examples = VORLO_SOURCE_DIR "/examples/ant/";

struct png_size {
  std::uint32_t width = 0, height = 0;
};

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The size from the header chunk of a PNG file; 0 x 0 when the file is not
// one (signature, then the IHDR chunk first, and the IEND chunk last).
png_size png_size_of(const fs::path& file) {
  const std::string bytes = read_file(file);
  const std::string signature = "\x89PNG\r\n\x1a\n";
  const std::string end = std::string("\0\0\0\0IEND", 8);
  if (bytes.size() < 45 || bytes.compare(0, 8, signature) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0 || bytes.compare(bytes.size() - 12, 8, end) != 0) {
    return {};
  }
  return {big_endian(bytes, 16), big_endian(bytes, 20)};
}

class Plot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test_support::exit_status_of("command -v gnuplot > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "gnuplot is not installed";
  }

  // The outputs of a short run of the example `params` in a fresh folder.
  static fs::path run_outputs(const std::string& name, const std::string& params,
                              const std::string& seed = "1") {
    fs::path folder = fresh_folder(name);
    EXPECT_EQ(run_to_end(folder, VORLO_BINARY,
                         {"-f", examples + params, "-p", "app.trail=" + trail, "-p",
                          "max_generations=4", "-p", "pop_size=100", "-p", "random_seed=" + seed}),
              0)
        << read_file(folder / "stdout.txt");
    return folder;
  }

  static int plot(const fs::path& folder, const std::vector<std::string>& arguments) {
    return run_to_end(folder, tool, arguments);
  }
};

TEST_F(Plot, StatisticsOfOneAndOfSeveralSubpopulations) {
  for (const auto& [name, params] :
       {std::pair{"plot_one", "santafe.params"}, std::pair{"plot_islands", "islands.params"}}) {
    SCOPED_TRACE(name);
    fs::path folder = run_outputs(name, params);
    ASSERT_EQ(plot(folder, {"vorlo.stt"}), 0) << read_file(folder / "stderr.txt");
    EXPECT_EQ(read_file(folder / "stdout.txt"), "vorlo.png\n");
    png_size size = png_size_of(folder / "vorlo.png");
    EXPECT_EQ(size.width, 1000u);
    EXPECT_EQ(size.height, 900u);
  }
}

TEST_F(Plot, PathWithAndWithoutTheTrail) {
  fs::path folder = run_outputs("plot_path", "santafe.params");
  ASSERT_EQ(plot(folder, {"--path", "vorlo.bst"}), 0) << read_file(folder / "stderr.txt");
  ASSERT_EQ(plot(folder, {"--path", "--trail", trail, "-o", "with trail.png", "vorlo.bst"}), 0)
      << read_file(folder / "stderr.txt");
  for (const char* file : {"vorlo-path.png", "with trail.png"}) {
    png_size size = png_size_of(folder / file);
    EXPECT_EQ(size.width, 900u) << file;
    EXPECT_EQ(size.height, 960u) << file;
  }
}

// Names reach gnuplot only as data, so quotes and shell characters in them
// are just characters.
TEST_F(Plot, OddFileNamesAreOnlyNames) {
  fs::path folder = run_outputs("plot_names", "santafe.params");
  const std::string odd = "a \"b\" 'c'; $(touch pwned) `x`.stt";
  fs::copy_file(folder / "vorlo.stt", folder / odd);
  ASSERT_EQ(plot(folder, {odd}), 0) << read_file(folder / "stderr.txt");
  EXPECT_EQ(png_size_of(folder / "a \"b\" 'c'; $(touch pwned) `x`.png").width, 1000u);
  EXPECT_FALSE(fs::exists(folder / "pwned"));
}

TEST_F(Plot, MeasuresRunsAndFormats) {
  fs::path folder = run_outputs("plot_measures", "santafe.params");
  fs::path other = run_outputs("plot_measures_other", "santafe.params", "2");
  const std::string second = (other / "vorlo.stt").string();
  struct format_case {
    std::vector<std::string> arguments;
    std::string picture;
  };
  const format_case cases[] = {
      {{"-o", "stats.svg", "vorlo.stt"}, "stats.svg"},
      {{"--measure", "standardized", "vorlo.stt"}, "vorlo-standardized.png"},
      {{"--measure", "hits", "-o", "hits.pdf", "vorlo.stt", second}, "hits.pdf"},
      {{"--median", "--measure", "standardized", "-o", "median.svg", "vorlo.stt", second},
       "median.svg"},
      {{"--median", "-o", "median.png", "vorlo.stt", second}, "median.png"},
      {{"--path", "-o", "path.pdf", "vorlo.bst"}, "path.pdf"},
  };
  for (const format_case& c : cases) {
    SCOPED_TRACE(c.picture);
    ASSERT_EQ(plot(folder, c.arguments), 0) << read_file(folder / "stderr.txt");
    EXPECT_EQ(read_file(folder / "stdout.txt"), c.picture + "\n");
    EXPECT_EQ(picture_format(folder / c.picture),
              fs::path(c.picture).extension().string().substr(1));
  }
}

TEST_F(Plot, HelpOnStandardOutput) {
  fs::path folder = fresh_folder("plot_help");
  ASSERT_EQ(plot(folder, {"--help"}), 0);
  EXPECT_TRUE(contains(read_file(folder / "stdout.txt"), "usage: vorlo-plot"));
  EXPECT_TRUE(contains(read_file(folder / "stdout.txt"), "--measure"));
  EXPECT_EQ(read_file(folder / "stderr.txt"), "");
}

TEST_F(Plot, BadInputIsAnErrorWithoutPicture) {
  fs::path folder = fresh_folder("plot_bad");
  write_file(folder / "empty.stt", "");
  write_file(folder / "nopath.bst", "=== BEST-OF-RUN ===\n");
  struct bad_case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const bad_case cases[] = {
      {{"missing.stt"}, 1, "can't read \"missing.stt\"."},
      {{"empty.stt"}, 1, "holds no statistics lines."},
      {{"--path", "nopath.bst"}, 1, "holds no path"},
      {{"--path", "--trail", "missing.trl", "nopath.bst"}, 1, "can't read \"missing.trl\"."},
      {{"--measure", "size", "empty.stt"}, 1, "unknown measure \"size\""},
      {{"-o", "picture.gif", "empty.stt"}, 1, "must end in .png, .svg or .pdf."},
      {{"--measure", "hits", "empty.stt"}, 1, "can't read \"empty.his\""},
      {{}, 2, "usage: vorlo-plot"},
      {{"--bogus", "empty.stt"}, 2, "usage: vorlo-plot"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(plot(folder, c.arguments), c.status);
    EXPECT_TRUE(contains(read_file(folder / "stderr.txt"), c.message))
        << read_file(folder / "stderr.txt");
  }
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_NE(entry.path().extension(), ".png");
}

}  // namespace
}  // namespace vorlo::usability
