// A fresh working folder with an empty parameter database and output streams
// that are not yet open, for the tests of the kernel services.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "tests/support/scratch_folder.h"

namespace vorlo {

class ServicesSession : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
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
  }

  test_support::scratch_folder folder_{"vorlo_services"};
};

}  // namespace vorlo
