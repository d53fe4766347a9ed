// The random state's line in checkpoints: its layout, the exact resume of
// the sequence, and the refusal of damaged lines.
#include "kernel/checkpoint/random_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/base/memory.h"
#include "kernel/checkpoint/checkpoint_io.h"
#include "tests/support/fatal_exit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/text.h"

namespace vorlo {
namespace {

using test_support::literally;

// These tests write a generator's state as one line of text and read it back into another
// generator. line_of() captures the line through a temporary file, and reader_on() stores a text
// in the scratch folder and opens it as a checkpoint. Sound lines must continue the number
// sequence, while altered ones must end in a fatal error.
std::string line_of(random_state& state) {
  std::FILE* file = std::tmpfile();
  write_random_state(file, state);
  std::string text = test_support::file_text(file);
  std::fclose(file);
  return text;
}

class RandomSection : public testing::Test {
 protected:
  void TearDown() override {
    if (reader_.file != nullptr) std::fclose(reader_.file);
  }

  checkpoint_reader& reader_on(const std::string& text) {
    // Lets the loop over damaged lines call this repeatedly; TearDown closes the last file.
    if (reader_.file != nullptr) std::fclose(reader_.file);
    test_support::write_file(path_, text);
    open_checkpoint_input(reader_, path_.c_str());
    return reader_;
  }

  test_support::scratch_folder folder_;
  std::string path_ = folder_.file("gp.ckp");
  checkpoint_reader reader_;
};

TEST_F(RandomSection, LineResumesTheSameSequence) {
  random_state first;
  seed_random(first, 97);
  for (int i = 0; i < 123; ++i) random_double(first);
  const std::string line = line_of(first);
  // The 472 bytes of state take two hex digits each, 944 in all, and the line end adds one.
  EXPECT_EQ(line.size(), std::string("random-state: 472 ").size() + 944 + 1);
  // modulus 10000000.0 first, little-endian; next_index 0 ... lag_index 31
  // after 123 draws: (0 + 123) % 55 = 13 and (31 + 123) % 55 = 44.
  EXPECT_EQ(line.substr(0, 34), "random-state: 472 00000000d0126341");
  // The last 17 characters are two four-byte indexes and the line end: 13 is 0d and 44 is 2c, low
  // byte first.
  EXPECT_EQ(line.substr(line.size() - 17), "0d0000002c000000\n");

  random_state second;
  // A different seed, so the draws can agree only if reading replaced the whole state.
  seed_random(second, 5);
  read_random_state(reader_on(line + "section: parameter\n"), second);
  EXPECT_EQ(std::fgetc(reader_.file), 's');
  for (int i = 0; i < 200; ++i) EXPECT_EQ(random_double(first), random_double(second));
}

TEST_F(RandomSection, DamagedLinesAreFatal) {
  random_state state;
  seed_random(state, 1);
  const std::string good = line_of(state);
  std::string bad_index = good;
  // Hex 63 is 99, past the 55 table entries. The digits themselves are well formed, so this case
  // gets the "damaged" message instead of the "corrupted" one.
  bad_index.replace(bad_index.size() - 17, 8, "63000000");  // next_index 99
  std::string upper = good;
  // The prefix takes positions 0 to 17, so position 20 is the third digit of the state.
  upper[20] = 'A';
  const std::string corrupted = "checkpoint file corrupted in global section.  (\"" + path_ + "\")";
  const std::string damaged = "random number generator state is damaged; it cannot be restored.";
  // Cutting three characters removes the last byte's two digits and the line end, which is then
  // put back.
  const struct {
    const char* what;
    std::string text;
    const std::string& message;
  } cases[] = {
      {"another size", "random-state: 471 " + good.substr(18), corrupted},
      {"an upper-case digit", upper, corrupted},
      {"a short state", good.substr(0, good.size() - 3) + "\n", corrupted},
      {"no line end", good.substr(0, good.size() - 1), corrupted},
      {"an index beyond the table", bad_index, damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    checkpoint_reader& reader = reader_on(c.text);
    VORLO_EXPECT_FATAL_OUTPUT(read_random_state(reader, state),
                              literally("FATAL ERROR: " + c.message));
  }
}

}  // namespace
}  // namespace vorlo
