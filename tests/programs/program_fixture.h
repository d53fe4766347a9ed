// Test support for the program tests: the services a tree needs (a quiet run
// brought up to its services, with a seeded generator), trees made from their text form, and fatal
// errors checked by their message.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/programs/erc.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/tree.h"
#include "kernel/programs/tree_text.h"
#include "kernel/run/run.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"
#include "tests/programs/program_apps.h"
#include "tests/support/fatal_exit.h"
#include "tests/support/files.h"
#include "tests/support/text.h"
#include "tests/support/tree_texts.h"

namespace vorlo::testing {

using test_support::file_text;
using test_support::literally;
using test_support::text_file;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.quiet = true;
    open_run(run_, run_stage::services);
    seed_random(run_random, 1);
    reset_app_state();
  }

  void TearDown() override {
    for (tree& t : trees_) free_tree(t);
    close_run(run_);
  }

  // The run's layout, which the test builds and the close releases, and its
  // generation spaces and constants.
  program_layout& layout() { return run_.layout; }
  program_storage& storage() { return run_.storage; }

  // The tree of tree number `number` read from its text form; freed with the
  // fixture.
  tree parse(const std::string& text, int number = 0,
             const erc_blocks_by_index* constants = nullptr) {
    tree t = test_support::tree_from_text(layout(), storage().spaces[0], text, number, constants);
    trees_.push_back(t);
    return t;
  }

  // The tree text form of a tree without constants.
  static std::string text_of(const tree_cell* first) {
    std::FILE* file = std::tmpfile();
    write_tree_text(first, erc_indexes_by_block{}, file);
    std::string text = file_text(file);
    std::fclose(file);
    return text;
  }

  static std::string printed(const tree_cell* first) {
    std::FILE* file = std::tmpfile();
    print_tree(first, file);
    std::string text = file_text(file);
    std::fclose(file);
    return text;
  }

  // Every cell of a tree in order: node names, "skip N" and "const".
  static std::vector<std::string> describe(const tree& t) {
    std::vector<std::string> out;
    const tree_cell* cursor = t.cells;
    describe_from(cursor, out);
    EXPECT_EQ(cursor, t.cells + t.cell_count);
    return out;
  }

  static void describe_from(const tree_cell*& cursor, std::vector<std::string>& out) {
    const function_def& f = *cursor->node;
    out.push_back(f.name);
    ++cursor;
    if (f.arity == 0) {
      if (f.ephem_gen != nullptr) {
        out.push_back("const");
        ++cursor;
      }
      return;
    }
    const bool lazy = f.kind == lazy_function || f.kind == lazy_eval;
    for (int i = 0; i < f.arity; ++i) {
      if (lazy) {
        out.push_back("skip " + std::to_string(cursor->skip));
        ++cursor;
      }
      describe_from(cursor, out);
    }
  }

  std::vector<tree> trees_;
  run run_;
};

// Runs `statement` in a child process and expects a fatal error whose
// console output matches `pattern` (a regular expression).
#define EXPECT_FATAL(statement, pattern) VORLO_EXPECT_FATAL_OUTPUT(statement, pattern)

}  // namespace vorlo::testing
