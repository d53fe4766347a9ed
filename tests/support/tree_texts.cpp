// Trees read from their text form in the tests (see tree_texts.h).
#include "tests/support/tree_texts.h"

#include <cstdio>

#include "kernel/programs/tree_text.h"

namespace vorlo::test_support {

tree tree_from_text(const program_layout& layout, generation_space& space, const std::string& text,
                    int number, const erc_blocks_by_index* constants) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  // One byte beyond the token length passed below, for the terminating null.
  char buffer[checkpoint_token_length + 1];
  // The caller's space is only a workplace here: what it held is discarded, so that the tree taken
  // from it below is the one just read.
  reset_space(space);
  read_tree_text(layout, space, constants, file, "test.txt", number, buffer,
                 checkpoint_token_length);
  std::fclose(file);
  tree result;
  tree_from_space(space, result);
  return result;
}

}  // namespace vorlo::test_support
