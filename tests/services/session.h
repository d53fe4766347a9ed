// A fresh working folder with an empty parameter database and output streams
// that are not yet open, for the tests of the kernel services.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/services/output.h"
#include "kernel/services/parameters.h"

namespace vorlo {

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class ServicesSession : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/vorlo_services_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    ASSERT_EQ(chdir(folder), 0);
    set_quiet_mode(1);
    initialize_parameters();
    initialize_output_streams();  // drops the database's progress line
    set_quiet_mode(0);
    set_detail_level(50);
    add_parameter("output.basename", "run", 0);
  }
  void TearDown() override {
    close_output_streams();
    free_parameters();
    std::system(("rm -rf " + folder_).c_str());
  }

  std::string folder_;
};

}  // namespace vorlo
