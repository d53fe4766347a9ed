// Trees that tests write in their text form, the form checkpoints hold,
// rather than cell by cell.
#pragma once

#include <string>

#include "kernel/programs/erc.h"
#include "kernel/programs/tree.h"

namespace vorlo::test_support {

// `layout`'s tree number `number` read from `text`, e.g. " (if food-ahead
// move left)", through `space`; its constants are numbered in `constants` (null
// when it has none). A fatal error in the text names the file "test.txt".
tree tree_from_text(const program_layout& layout, generation_space& space, const std::string& text,
                    int number, const erc_blocks_by_index* constants = nullptr);

}  // namespace vorlo::test_support
