// Every kept input of the fuzz targets (the seed corpora and the inputs that
// once found a fault) through its reader again, each in a child process: the
// reader must either accept it or end with status 1 after a "FATAL ERROR: "
// line, never crash, hang or trip a sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/feeders.h"
#include "tests/support/console.h"
#include "tests/support/files.h"

namespace vorlo::fuzz {
namespace {

namespace fs = std::filesystem;

struct reader_case {
  const char* target;  // the folder name under fuzz/corpus and fuzz/regressions
  feeder feed;
};

// Shown by what it stands for, in failure messages and case lists.
void PrintTo(const reader_case& c, std::ostream* out) { *out << c.target; }

#ifdef VORLO_KEPT_CONSTANTS
// Built with the checkpoint tests' application (two trees, constants).
const reader_case readers[] = {{"checkpoint_constants", feed_checkpoint}};
#else
const reader_case readers[] = {
    {"parameter_file", feed_parameter_file},
    {"command_line", feed_command_line},
    {"trail", feed_trail},
    {"load_tree", feed_load_tree},
    {"tree_text", feed_tree_text},
    {"checkpoint", feed_checkpoint},
};
#endif

std::vector<fs::path> kept_inputs(const char* target) {
  std::vector<fs::path> inputs;
  for (const char* kind : {"corpus", "regressions"}) {
    fs::path folder = fs::path(VORLO_SOURCE_DIR) / "fuzz" / kind / target;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class kept_inputs_test : public ::testing::TestWithParam<reader_case> {};

TEST_P(kept_inputs_test, ReaderAcceptsOrEndsWithFatalError) {
  const reader_case& reader = GetParam();
  const std::vector<fs::path> inputs = kept_inputs(reader.target);
  ASSERT_FALSE(inputs.empty()) << "no kept inputs for " << reader.target;
  prepare_work_folder();
  for (const fs::path& input : inputs) {
    const std::string bytes = test_support::read_file(input.string());
    const test_support::outcome result = test_support::run_in_child([&] {
      set_console_echo(true);
      reader.feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    });
    SCOPED_TRACE(input.string());
    ASSERT_TRUE(result.exit_status == 0 || result.exit_status == 1)
        << "ended by a signal or with status " << result.exit_status;
    // A command line may say -q or give no arguments at all (the usage text),
    // so only the other readers always show why they stopped.
    if (std::string(reader.target) == "command_line") continue;
    const bool fatal = result.output.find("FATAL ERROR: ") != std::string::npos;
    EXPECT_EQ(fatal, result.exit_status == 1) << result.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, kept_inputs_test, ::testing::ValuesIn(readers),
                         [](const ::testing::TestParamInfo<reader_case>& info) {
                           return std::string(info.param.target);
                         });

}  // namespace
}  // namespace vorlo::fuzz
