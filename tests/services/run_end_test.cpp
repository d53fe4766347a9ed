// The early end of a run at its boundary, in this process: the status each
// kind of end gives, the process end handler told before anything unwinds,
// and a file being replaced when a fatal error comes left as it was.
#include "kernel/services/run_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "kernel/services/replace_file.h"
#include "tests/services/session.h"
#include "tests/support/files.h"

namespace vorlo {
namespace {

using test_support::read_file;

using RunEnd = ServicesSession;

int told_status = -1;
bool owner_alive = false;
bool owner_alive_when_told = false;

void note_end(int status) {
  told_status = status;
  owner_alive_when_told = owner_alive;
}

// Alive from construction to destruction.
struct owner {
  owner() { owner_alive = true; }
  ~owner() { owner_alive = false; }
};

TEST_F(RunEnd, EachEndGivesItsStatusAndTellsTheHandlerBeforeUnwinding) {
  const struct {
    const char* what;
    std::function<int()> body;
    int status;
    const char* sys;
    int told;  // -1: the handler is not told
    // A failure of the standard library is known only once it has unwound
    // to the boundary.
    bool told_before_unwinding;
  } cases[] = {
      {"completed", [] { return 0; }, 0, "", -1, false},
      {"fatal error", []() -> int { fatal_error("gone %d.", 3); }, 1, "FATAL ERROR: gone 3.\n", 1,
       true},
      {"fatal kind of signal_error",
       [] {
         signal_error(msg_fatal, "old %s.", "style");
         return 0;
       },
       1, "FATAL ERROR: old style.\n", 1, true},
      {"end of the run", []() -> int { end_run(0); }, 0, "", 0, true},
      {"library failure", []() -> int { throw std::runtime_error("no path"); }, 1,
       "FATAL ERROR: no path\n", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    owner_alive_when_told = false;
    set_quiet_mode(1);
    initialize_output_streams();
    open_output_streams();
    told_status = -1;
    set_process_end_handler(note_end);
    const int status = within_run_boundary([&] {
      const owner held;
      return c.body();
    });
    set_process_end_handler(nullptr);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(read_file("run.sys"), c.sys);
    EXPECT_EQ(told_status, c.told);
    EXPECT_EQ(owner_alive_when_told, c.told_before_unwinding);
  }
}

TEST_F(RunEnd, FileBeingReplacedWhenAFatalErrorComesIsLeftAsItWas) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "replacing a file" : "making a new file");
    std::filesystem::remove("kept.ckp");
    if (existed) test_support::write_file("kept.ckp", "before\n");
    set_quiet_mode(1);
    const int status = within_run_boundary([] {
      replace_file("kept.ckp", "w", [](std::FILE* file) {
        std::fputs("half of it\n", file);
        fatal_error("out of room.");
      });
      return 0;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::filesystem::exists("kept.ckp"), existed);
    if (existed) {
      EXPECT_EQ(read_file("kept.ckp"), "before\n");
    }
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      EXPECT_EQ(entry.path().filename().string().rfind("kept.ckp.tmp.", 0), std::string::npos)
          << entry.path();
    }
  }
}

}  // namespace
}  // namespace vorlo
