// The statistics section of a checkpoint, last in the file: the saved best
// individuals (each with its reference count) and the run_stats records,
// whose bestn entries name saved individuals by their position in the list.
// Reading it stands in for stats_init_run on a resumed run.
#pragma once

#include <cstdio>

namespace vorlo {

struct erc_indexes_by_block;
struct program_layout;
struct run_statistics;
struct checkpoint_reader;
struct tree_text_reader;

// The saved individuals have one tree for each tree of `layout`.
void write_statistics_section(std::FILE* file, const program_layout& layout,
                              const run_statistics& statistics, int subpop_count,
                              const erc_indexes_by_block& constants);
// Recreates the run's records and saved list exactly as they were written, for a
// checkpoint of `generation`; the saved individuals follow the layout of
// `source`.
void read_statistics_section(checkpoint_reader& reader, run_statistics& statistics, int generation,
                             int subpop_count, tree_text_reader& source);

}  // namespace vorlo
