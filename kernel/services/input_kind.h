// What kind of thing a path names, for the readers of the user's files
// (parameter files, tree files), which refuse some kinds before they open
// them: a device may never reach an end (/dev/zero) and a folder holds no
// text.
#pragma once

namespace vorlo {

enum class input_kind { file, folder, device };

// A path whose kind cannot be read counts as a file, so that the open that
// follows reports the problem in the reader's own words.
input_kind kind_of_input(const char* path);

}  // namespace vorlo
