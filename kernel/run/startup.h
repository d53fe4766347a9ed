// The program's start-up and tear-down sequence and its command line.
#pragma once

namespace vorlo {

struct subpop_set;
struct run_statistics;
struct evaluation_backend;
struct application_hooks;
struct program_storage;

// The whole run of the application `hooks`: start-up, generation loop,
// tear-down, with every generation evaluated through `backend`
// (local_backend for vorlo itself). 0 after a completed run; fatal errors
// and the usage text end the run with status 1, and --help and --version
// with 0, by unwinding to the caller's boundary (within_run_boundary).
int run_main(int argc, char** argv, const application_hooks& hooks,
             const evaluation_backend& backend);

// Enters the defaults and processes the options in order. Returns 1 when a
// checkpoint was loaded (it then fills *start_generation, *subpops,
// `statistics` and the constants of `storage`), else 0.
int process_command_line(int argc, char** argv, int* start_generation, subpop_set** subpops,
                         run_statistics& statistics, program_storage& storage);

void print_banner();

}  // namespace vorlo
