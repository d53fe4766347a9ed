// Test support shared by the population and ant tests: brings up the
// services a run has before its populations exist (output streams into a
// private folder, parameters, constant pool, generation spaces), and checks
// fatal errors by their message.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "kernel/population/population.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/tree.h"
#include "kernel/programs/tree_text.h"
#include "kernel/run/run.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"
#include "tests/support/fatal_exit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/text.h"
#include "tests/support/tree_texts.h"

namespace vorlo::testing {

using settings = std::initializer_list<std::pair<const char*, const char*>>;

inline void set_parameters(settings values) {
  for (const auto& [name, value] : values) add_parameter(name, value, copy_name | copy_value);
}

using test_support::literally;
using test_support::read_file;
using test_support::write_file;

// A quiet run of one test, brought up to its services, with the report
// files in a folder of its own.
class kernel_session {
 public:
  kernel_session() {
    run_.quiet = true;
    open_run(run_, run_stage::services);
    set_parameters({{"output.basename", base().c_str()}, {"output.detail", "50"}});
  }
  ~kernel_session() { close_run(run_); }

  // The run's layout, which the test builds and the close releases.
  program_layout& layout() { return run_.layout; }
  program_storage& storage() { return run_.storage; }

  // Takes the run further up, once the test's settings are in.
  void open(run_stage stage) { open_run(run_, stage); }
  void open_streams() { open(run_stage::outputs); }

  std::string base() const { return folder_.file("run"); }
  std::string path(const char* name) const { return folder_.file(name); }
  // The text written so far to the report file with this extension.
  std::string report(const char* extension) const {
    flush_output_streams();
    return read_file(base() + extension);
  }

 private:
  test_support::scratch_folder folder_;
  run run_;
};

struct population_deleter {
  void operator()(population* p) const { free_population(p); }
};
using population_ptr = std::unique_ptr<population, population_deleter>;

// A population of one individual of the session's layout whose trees are
// read from their text forms `texts` (e.g. " (if food-ahead move left)"),
// stored with their constant references as a population holds them.
inline population_ptr individual_of(kernel_session& session,
                                    std::initializer_list<const char*> texts) {
  population_ptr p(allocate_population(session.layout(), 1));
  int t = 0;
  for (const char* text : texts) {
    p->individuals[0].trees[t] =
        test_support::tree_from_text(session.layout(), session.storage().spaces[0], text, t);
    erc_ref_tree(p->individuals[0].trees[t].cells, +1);
    ++t;
  }
  return p;
}

}  // namespace vorlo::testing

// The statement ends the process with a fatal error whose message contains
// `message`.
#define EXPECT_FATAL(statement, message) \
  VORLO_EXPECT_FATAL_OUTPUT(statement,   \
                            ::vorlo::testing::literally(std::string("FATAL ERROR: ") + (message)))
