// A resumed run continues the report files of the run it resumes, so that a
// run stopped at any moment and resumed where it ran ends with the files of
// the uninterrupted run.
//
// Each of .gen, .prg, .stt and .his that holds this run up to the
// checkpoint's generation is cut back to the end of that generation's report
// and appended to; a file that does not hold it is kept under a new name
// (NAME.1, NAME.2, ...) and never deleted, and a new one is started, as is a
// file that does not exist. What a file holds is told by writing the
// generation's report again from the checkpoint and finding it in the file;
// where that report wrote nothing to a file (its detail level or the .stt
// interval), the file is cut after that generation's lines once another file
// has shown that they are this run's. The .bst file is kept as it is until
// the next report rewrites it. The .sys file is appended to throughout
// (continue_output_streams).
#pragma once

namespace vorlo {

struct run_statistics;
struct subpop_set;
struct report_settings;

// At the start of a resumed run's generation loop, before anything is
// written to the report files; `generation` is the checkpoint's.
void continue_report_files(run_statistics& statistics, int generation, subpop_set* set,
                           const report_settings& settings);

}  // namespace vorlo
