// A test's own temporary folder (see scratch_folder.h).
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <system_error>

namespace vorlo::test_support {

scratch_folder::scratch_folder(const std::string& prefix) : owner_(getpid()) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  // mkdtemp writes the unique name into pattern in place, so path_ is taken from it afterwards.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a folder " << pattern;
  path_ = pattern;
}

scratch_folder::~scratch_folder() {
  if (getpid() != owner_) return;
  // With an error code remove_all reports a failed removal there; an exception leaving the
  // destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vorlo::test_support
