// A fresh folder of a test's own below the system's temporary folder, for the
// files a run writes; it goes, with everything in it, when the test ends.
// Only the process that made it removes it: a forked child that leaves by
// exit() (a death test, a child run) runs the destructors of static folders
// too, and must not take the parent's files away.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vorlo::test_support {

class scratch_folder {
 public:
  // The folder's name starts with `prefix`; the rest makes it unique.
  explicit scratch_folder(const std::string& prefix = "vorlo_test");
  ~scratch_folder();
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  pid_t owner_;
};

}  // namespace vorlo::test_support
