// Checkpoint files: everything a run needs to continue exactly where it
// stopped (generation, generator state, parameters, constants, every
// individual, the application's data and the run statistics), written by the
// generation loop on its schedule and read back by the "-c" option at start-up.
//
// A checkpoint is written to a temporary file of a unique name in the same
// folder and renamed to its name only once it is complete and synced, so an
// interrupted run (or a power loss) never leaves a half-written file under a
// checkpoint's name; names that are not plain files are never replaced
// (replace_file.h). Reading refuses any inconsistency with a fatal
// error that names the file and the section.
#pragma once

#include "kernel/base/memory.h"

namespace vorlo {

struct program_layout;
struct run_statistics;
struct subpop_set;
struct erc_pool;
struct program_storage;

// How a run writes its checkpoints, read once before its first generation.
struct checkpoint_settings {
  int interval = -1;  // "checkpoint.interval"; negative: none on the schedule
  vorlo::string name_template = "gp%06d.ckp";  // "checkpoint.filename", checked
  // "checkpoint.compress" was given: checkpoints are written uncompressed all
  // the same, and each says so in the run log.
  bool compress_asked = false;
};

// Reads the settings of a run whose last generation is `last_generation`,
// checking the name template for every generation up to it
// (checkpoint_check_name_template).
checkpoint_settings read_checkpoint_settings(int last_generation);

// What a checkpoint holds of a run at one generation (evaluated and
// reported, not yet bred): its populations and statistics, with the layout
// their trees follow and the pool of the constants they refer to.
struct checkpoint_contents {
  int generation;
  const program_layout& layout;
  const subpop_set& subpops;
  const run_statistics& statistics;
  const erc_pool& constants;
};

// Writes `contents` to `file_name`. A file that cannot be created is an
// error, not fatal: the run goes on without that checkpoint. Returns whether
// it was written.
bool checkpoint_write(const checkpoint_contents& contents, const checkpoint_settings& settings,
                      const char* file_name);

// Reads a checkpoint at start-up: restores the generator state, the
// parameters (replacing entries of the same names), the function sets of
// `layout` (built through the application's build_function_sets from the
// restored parameters), the constants, the application's data and the run
// statistics with the saved individuals, into `statistics`, the constants
// into `storage`'s pool and the trees through its space 0. Returns the saved
// generation and gives the caller the new subpop_set in *subpops. Any fault
// in the file is a fatal error.
int checkpoint_read(const char* file_name, program_layout& layout, subpop_set** subpops,
                    run_statistics& statistics, program_storage& storage);

// The settings a checkpoint fixes once it is read: the subpopulation count
// ("multiple.subpops") and the function sets (every "app.use_" setting) were
// built from them, so a later -p or parameter file cannot change them; left
// changed, they would be written into the run's later checkpoints, which
// would then not read back. Each entry is a name and its text, or none.
struct fixed_setting {
  vorlo::string name;
  bool present = false;
  vorlo::string value;
};
using fixed_settings = vorlo::vector<fixed_setting>;

// Their values right after checkpoint_read.
fixed_settings checkpoint_fixed_settings();

// Sets each fixed setting back to its value in `read`; one that the options
// after the checkpoint changed in meaning gets a warning naming the setting,
// both values and the checkpoint.
void keep_fixed_settings(const fixed_settings& read, const char* checkpoint_name);

// The schedule: whether generation `generation` gets a checkpoint, with
// "checkpoint.interval" = `interval` (negative when absent). `last` is set
// when the generation is the run's last (max_generations reached, or the
// application asked to stop).
bool checkpoint_due(int generation, int start_generation, int interval, bool last);

// Checks a "checkpoint.filename" template before the first generation: at
// most one integer conversion (flags, width and precision allowed, no length
// modifier), "%%" for a percent sign, nothing else; and the names it gives
// for generations 0 to `last_generation` must be paths the system could
// create (not empty, not ending in '/', within the length of a path and of a
// file name). Anything else is a fatal error naming the parameter.
void checkpoint_check_name_template(const char* name_template, int last_generation);

// The template formatted with the generation number; no length limit.
// The template must have passed checkpoint_check_name_template.
vorlo::string checkpoint_file_name(const char* name_template, int generation);

}  // namespace vorlo
