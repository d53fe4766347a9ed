// The program's run and its command line: run_main takes one run through
// the stages of run.h (whose order is written there, not here), reads the
// command line once the run's services are up, and runs the generation loop
// between start-up and tear-down.
#pragma once

namespace vorlo {

struct run;
struct evaluation_backend;
struct application_hooks;

// The whole run of the application `hooks`: start-up, generation loop,
// tear-down, with every generation evaluated through `backend`
// (local_backend for vorlo itself). 0 after a completed run; fatal errors
// and the usage text end the run with status 1, and --help and --version
// with 0, by unwinding to the caller's boundary (within_run_boundary).
int run_main(int argc, char** argv, const application_hooks& hooks,
             const evaluation_backend& backend);

// Enters the defaults and processes the options in order for `r`, a run
// open to its services stage. Returns 1 when a checkpoint was loaded (it then
// fills the run's start generation, layout, subpopulations, statistics and
// constants), else 0.
int process_command_line(int argc, char** argv, run& r);

void print_banner();

}  // namespace vorlo
